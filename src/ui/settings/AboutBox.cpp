/*
 * Builds the about box and runs its two links, which are plain labels. The constructor installs
 * the box as event filter on the panel and both links; eventFilter() then turns mouse moves into
 * colour changes and left-button releases into opened addresses, each through runCommand(). Moves
 * reach the filter without a pressed button only because the panel and the links track the mouse.
 * The version text is filled in by the constructor and again at each showing.
 */
#include "ui/settings/AboutBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/Exception.h"
#include "platform/JpegDecoder.h"
#include "platform/ProductAddresses.h"
#include "platform/Translator.h"
#include "platform/VersionInfo.h"
#include "platform/qt/PictureLoader.h"
#include "trace/Traza.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/WidgetTranslation.h"

namespace {

// Drawn by the build and embedded in the program.
constexpr const char* kPictureResource = ":/about/AboutPicture.jpg";

// Decodes the embedded picture. A resource that does not open, or a decoding that throws
// Exception, gives a null image, so the box still opens, only without its picture.
QImage aboutPicture()
{
    QFile file(kPictureResource);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    try {
        return toQImage(decodeJpeg(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                   static_cast<std::size_t>(bytes.size())));
    } catch (const Exception& e) {
        // Caught here so that a bad picture does not stop the constructor; the reason goes to the
        // trace.
        Traza::instancia()->imprimir("AboutBox.No se pudo leer la imagen: " + e.message());
        return {};
    }
}

// The object name is set apart from the text, so a label can still be found by name once its text
// is translated.
QLabel* label(const char* name, const QString& text, QWidget* parent)
{
    auto* widget = new QLabel(text, parent);
    widget->setObjectName(name);
    return widget;
}

QLabel* link(const char* name, const char* text, QWidget* parent)
{
    QLabel* widget = label(name, text, parent);
    widget->setCursor(Qt::PointingHandCursor);
    // Without tracking, Qt sends moves only while a button is held, and the link would not turn
    // blue under a passing mouse.
    widget->setMouseTracking(true);
    return widget;
}

// The busy cursor lasts until the function returns, that is, while the address is handed to the
// desktop.
void openLink(const QString& url)
{
    BusyCursor busy;
    QDesktopServices::openUrl(QUrl(url));
}

}  // namespace

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner)
{
    setObjectName("AboutBox");
    setWindowTitle("Acerca de...");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Image1 = label("Image1", QString(), this);
    Image1->setPixmap(QPixmap::fromImage(aboutPicture()));
    Image1->setAlignment(Qt::AlignTop);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The panel must track the mouse too, as its moves are what turn the links back.
    Panel1->setMouseTracking(true);
    ProgramIcon = label("ProgramIcon", QString(), Panel1);
    ProgramIcon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    // The product's name is the same in every language.
    ApplicationName = label("ApplicationName", QString(), Panel1);
    QFont bold = ApplicationName->font();
    bold.setBold(true);
    // A font of 10 points becomes one of 13.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    ApplicationName->setFont(bold);
    ProductVersion = label("ProductVersion", QString(), Panel1);
    AboutText =
        label("AboutText", "Ante cualquier duda o sugerencia comuníquese con nuestro servicio técnico.", Panel1);
    AboutText->setWordWrap(true);
    TechSupport = link("TechSupport", product::kSupportAddress, Panel1);
    WebSite = link("WebSite", product::kWebSite, Panel1);

    auto* name = new QHBoxLayout;
    name->addWidget(ProgramIcon);
    // The stretch of 1 gives the name the row's spare width, so the icon stays at the left.
    name->addWidget(ApplicationName, 1);
    auto* links = new QGridLayout;
    links->addWidget(new QLabel("Servicio técnico: ", Panel1), 0, 0);
    links->addWidget(TechSupport, 0, 1);
    links->addWidget(new QLabel("Sitio web: ", Panel1), 1, 0);
    links->addWidget(WebSite, 1, 1);
    links->setColumnStretch(1, 1);
    auto* panel = new QVBoxLayout(Panel1);
    panel->addLayout(name);
    panel->addWidget(ProductVersion);
    panel->addSpacing(12);
    panel->addWidget(AboutText);
    panel->addSpacing(8);
    panel->addLayout(links);
    // The stretch takes the spare height, keeping the texts together at the top of the panel.
    panel->addStretch(1);

    OKButton = new QPushButton("Cerrar", this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    // Closing goes through reject(), the same way as the Esc key, so the box never reports
    // acceptance.
    connect(OKButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    auto* right = new QVBoxLayout;
    right->addWidget(Panel1, 1);
    right->addLayout(buttons);
    auto* body = new QHBoxLayout(this);
    body->addWidget(Image1);
    body->addLayout(right, 1);

    // The mouse over the panel's other texts is over the panel.
    for (QLabel* text : Panel1->findChildren<QLabel*>())
        if (text != TechSupport && text != WebSite) text->setAttribute(Qt::WA_TransparentForMouseEvents);
    // These three are the only objects watched, and the mouse-move branch of eventFilter() counts
    // on it: what is neither the panel nor TechSupport is taken for WebSite. Another watched
    // object would need its own test there.
    for (QObject* watched :
         {static_cast<QObject*>(Panel1), static_cast<QObject*>(TechSupport), static_cast<QObject*>(WebSite)})
        watched->installEventFilter(this);

    // Run once all the controls exist. The product's name and the version are set after it, so the
    // translation does not touch them.
    translateWidgets(this);
    ApplicationName->setText("Ostreline Zozodazavu");
    showVersion();
    // Comes last because the size hint depends on the final texts. The box is at least 480 wide,
    // as high as its contents need, and cannot be resized.
    setFixedSize(sizeHint().expandedTo(QSize(480, 0)));
}

// Shown again at every opening, in the language then in use.
void TAboutBox::showVersion()
{
    // The format is translated first and filled in after, so the catalogue needs one entry for all
    // versions. The product version takes the first place and the file version the one in
    // brackets.
    const std::string text = filledIn(translated("versión %s (%s)"),
                                      {getVersionInfoString("ProductVersion"), getVersionInfoString("FileVersion")});
    ProductVersion->setText(QString::fromStdString(text));
}

void TAboutBox::showEvent(QShowEvent* event)
{
    // Refreshed before the base class handles the event.
    showVersion();
    QDialog::showEvent(event);
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    // A move is answered in this branch for all three watched objects; only the other events go on
    // to the base class.
    if (event->type() == QEvent::MouseMove) {
        if (watched == Panel1) {
            runCommand("TAboutBox", "Panel1MouseMove", [this] { Panel1MouseMove(); });
            // The panel still receives its own move.
            return false;
        }
        if (watched == TechSupport)
            runCommand("TAboutBox", "TechSupportMouseMove", [this] { TechSupportMouseMove(); });
        else
            runCommand("TAboutBox", "WebSiteMouseMove", [this] { WebSiteMouseMove(); });
        return true;  // a move the label leaves would reach the panel, which turns the links back
    } else if (event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // A click counts at the release of the left button. The event is not held back: it goes on
        // to the base filter below.
        if (watched == TechSupport)
            runCommand("TAboutBox", "TechSupportClick", [this] { TechSupportClick(); });
        else if (watched == WebSite)
            runCommand("TAboutBox", "WebSiteClick", [this] { WebSiteClick(); });
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutBox::setLinkColour(QLabel* link, const QColor& colour)
{
    // Works on a copy of the link's palette, so only its text colour changes and the other
    // controls keep theirs.
    QPalette palette = link->palette();
    palette.setColor(QPalette::WindowText, colour);
    link->setPalette(palette);
}

void TAboutBox::TechSupportMouseMove()
{
    setLinkColour(TechSupport, Qt::blue);
}

void TAboutBox::WebSiteMouseMove()
{
    setLinkColour(WebSite, Qt::blue);
}

void TAboutBox::Panel1MouseMove()
{
    // Taken from the box at each move, so the links return to the text colour in use at that time.
    const QColor text = palette().color(QPalette::WindowText);
    // Both are reset, as a move over the panel does not tell which link the mouse has left.
    setLinkColour(TechSupport, text);
    setLinkColour(WebSite, text);
}

void TAboutBox::TechSupportClick()
{
    // The "mailto:" scheme makes the desktop open its mail program with the address filled in.
    openLink(QString("mailto:") + product::kSupportAddress);
}

void TAboutBox::WebSiteClick()
{
    openLink(product::kWebSite);
}
