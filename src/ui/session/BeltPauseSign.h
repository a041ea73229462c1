#pragma once
// While the treadmill's belt is paused the speed of the stage means nothing
// to the patient on it: in its place the window says, plainly, that the belt
// stands, until it runs again.

class QLabel;

void showBeltPause(QLabel& speedName, QLabel& speed, bool paused);
