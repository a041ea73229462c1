// The translation unit that builds the precompiled Qt header of the windows' libraries and programs.
