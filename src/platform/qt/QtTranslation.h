#pragma once
// Qt's own texts (the labels, buttons and menus of its standard dialogs, such
// as the save dialog's "File name:") in the program's language, from the
// catalogues of the system's Qt translations. Qt's texts are English at the
// source; a language without a catalogue leaves them English.

#include <string>

// Qt's catalogue of the language ("es", "en_GB", ...) in place of the one used before; false when there is
// none for it.
bool useQtTranslation(const std::string& language);
