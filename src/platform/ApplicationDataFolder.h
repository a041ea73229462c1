#pragma once
// The machine's common application-data folder, where the system keeps its
// data ("Ulvetta/OstrelineZurozidavo/...") and its trace files.

#include <string>

// The one folder identifier the system asks for.
constexpr int CSIDL_COMMON_APPDATA = 0x0023;

// The folder ending in "/": $OSTRELINE_COMMON_APPDATA when set, else
// $XDG_DATA_HOME, else ~/.local/share. Empty text for any other identifier or
// when no folder can be named (no HOME). The folder need not exist yet.
std::string getSpecialFolderPath(int csidl);
