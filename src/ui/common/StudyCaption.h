#pragma once
// How a window that shows one study names it: "Estudio: name surname - date".

#include <QString>

class TErgoStudy;

// The translated "Estudio", the patient's name and surname and the study's
// date in the user's short date format (none when the study has no date).
QString studyCaption(TErgoStudy& study);
