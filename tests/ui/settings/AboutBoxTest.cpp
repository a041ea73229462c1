// The about box through its widgets: the product's name and versions, the
// build's picture and the program's icon, the links' colour under the mouse
// and what their clicks open.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "AboutPicture.h"
#include "platform/Translator.h"
#include "ui/settings/AboutBox.h"

namespace about_box_test {

namespace {

// Stands in for the desktop's mail program and browser.
class OpenedLinks : public QObject {
    Q_OBJECT

public:
    // URL handlers belong to the whole process and call the slot by its name as text, so "open"
    // must stay a slot with that spelling. While an object of this class lives, the links land in
    // urls in the order opened; the destructor unsets both schemes so that no handler points to a
    // dead object.
    OpenedLinks()
    {
        for (const char* scheme : {"mailto", "https"})
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~OpenedLinks() override
    {
        for (const char* scheme : {"mailto", "https"})
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QStringList urls;

public slots:
    void open(const QUrl& url) { urls << url.toString(); }
};

// Hands the event straight to the widget, wherever the real pointer is, and returns when it has
// been handled, so its effect can be checked on the next line. A move reports no button held down;
// the other types carry the given button.
void send(QWidget* widget, QEvent::Type type, Qt::MouseButton button = Qt::NoButton)
{
    const QPointF at(2, 2);
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, type == QEvent::MouseMove ? Qt::NoButton : button,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

QRgb textColour(const QLabel* label)
{
    return label->palette().color(QPalette::WindowText).rgb();
}

// Drawn at 32 by 32, the size the test asks the icon for. The square in a second colour makes the
// comparison depend on the drawing and not on one flat colour.
QIcon programIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(QColor(10, 120, 200));
    QPainter(&pixmap).fillRect(8, 8, 16, 16, Qt::yellow);
    return QIcon(pixmap);
}

class AboutBoxTest : public ::testing::Test {
protected:
    void TearDown() override { applicationTranslator().setLanguage("es"); }
};

TEST_F(AboutBoxTest, ShowsTheProductsNameUntranslatedWithItsVersionsInTheLanguageInUse)
{
    TAboutBox box(nullptr);
    EXPECT_EQ(box.windowTitle(), "Acerca de...");
    EXPECT_EQ(box.ApplicationName->text(), "Ostreline Zozodazavu");
    EXPECT_EQ(box.ProductVersion->text(), "versión 0.1.0 (0.1.0.0)");
    EXPECT_EQ(box.TechSupport->text(), "soporte@ostreline.invalid");
    EXPECT_EQ(box.WebSite->text(), "https://www.ostreline.invalid");
    EXPECT_TRUE(box.OKButton->isDefault());

    applicationTranslator().setLanguage("en");
    TAboutBox english(nullptr);
    EXPECT_EQ(english.windowTitle(), "About...");
    EXPECT_EQ(english.ApplicationName->text(), "Ostreline Zozodazavu");
    EXPECT_EQ(english.ProductVersion->text(), "version 0.1.0 (0.1.0.0)");
    EXPECT_EQ(english.OKButton->text(), "Close");
    // A box made before the switch shows its version line in the new language when it is shown again.
    box.show();
    EXPECT_EQ(box.ProductVersion->text(), "version 0.1.0 (0.1.0.0)");
}

TEST_F(AboutBoxTest, ShowsTheBuildsPictureAndTheProgramsIcon)
{
    // The icon is set before the box is made, because the box takes the program's icon from the
    // application. It is process-wide, so the test clears it at the end.
    QApplication::setWindowIcon(programIcon());
    TAboutBox box(nullptr);
    const QPixmap picture = box.Image1->pixmap();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(kAboutPictureWidth, kAboutPictureHeight));
    EXPECT_EQ(box.ProgramIcon->pixmap().toImage(), programIcon().pixmap(32, 32).toImage());
    QApplication::setWindowIcon(QIcon());
}

TEST_F(AboutBoxTest, ALinkTurnsBlueUnderTheMouseAndBothTurnBackOverThePanel)
{
    TAboutBox box(nullptr);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const QRgb text = box.palette().color(QPalette::WindowText).rgb();
    const QRgb blue = QColor(Qt::blue).rgb();
    // Were the normal text already blue, none of the colour checks below could fail, so the test
    // stops here in that case.
    ASSERT_NE(text, blue);
    for (QLabel* link : {box.TechSupport, box.WebSite}) {
        send(link, QEvent::MouseMove);
        EXPECT_EQ(textColour(link), blue) << link->objectName().toStdString();
    }
    // One move over the panel has to reset both links, although each was coloured by a move of its
    // own.
    send(box.Panel1, QEvent::MouseMove);
    EXPECT_EQ(textColour(box.TechSupport), text);
    EXPECT_EQ(textColour(box.WebSite), text);
    // Over a label that is no link the panel gets the move.
    send(box.WebSite, QEvent::MouseMove);
    QTest::mouseMove(box.AboutText);
    EXPECT_EQ(textColour(box.WebSite), text);
}

TEST_F(AboutBoxTest, TheLinksStartAMessageToSupportAndOpenTheWebSite)
{
    OpenedLinks opened;
    TAboutBox box(nullptr);
    // The release opens a link, not the press: both are sent here and only one mailto address is
    // expected. The web site gets a release alone and opens all the same.
    send(box.TechSupport, QEvent::MouseButtonPress, Qt::LeftButton);
    send(box.TechSupport, QEvent::MouseButtonRelease, Qt::LeftButton);
    send(box.WebSite, QEvent::MouseButtonRelease, Qt::LeftButton);
    // Other buttons and the rest of the panel open nothing.
    send(box.WebSite, QEvent::MouseButtonRelease, Qt::RightButton);
    send(box.Panel1, QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_EQ(opened.urls, QStringList({"mailto:soporte@ostreline.invalid", "https://www.ostreline.invalid"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor ends with the click";
}

}  // namespace

}  // namespace about_box_test

#include "AboutBoxTest.moc"
