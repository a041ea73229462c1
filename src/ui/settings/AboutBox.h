#pragma once
// The about box: the product's name and versions, and two links, one that
// starts a message to technical support and one that opens the web site. A
// link turns blue under the mouse and back to the text colour when the mouse
// moves on over the panel.

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* owner);

    QLabel* Image1;
    QFrame* Panel1;
    QLabel* ProgramIcon;
    QLabel* ApplicationName;
    QLabel* ProductVersion;
    QLabel* AboutText;
    QLabel* TechSupport;
    QLabel* WebSite;
    QPushButton* OKButton;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showVersion();
    void TechSupportMouseMove();
    void WebSiteMouseMove();
    void Panel1MouseMove();
    void TechSupportClick();
    void WebSiteClick();
    void setLinkColour(QLabel* link, const QColor& colour);
};
