#pragma once
// The start page: a 500 × 375 panel centred in the client area with the
// program's name and the four commands a session starts from.

#include <QFrame>

class QAction;
class QCommandLinkButton;

class TFrameHome : public QFrame {
    Q_OBJECT

public:
    explicit TFrameHome(QWidget* parent);

    // Binds the four buttons, top to bottom, to these actions.
    void bind(QAction* fileNew, QAction* fileOpen, QAction* fileOrganizer, QAction* fileExit);

    QFrame* panel;
    QCommandLinkButton* btNew;
    QCommandLinkButton* btOpen;
    QCommandLinkButton* btOrganizer;
    QCommandLinkButton* btExit;
};
