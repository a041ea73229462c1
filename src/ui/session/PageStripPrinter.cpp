#include "ui/session/PageStripPrinter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include "platform/Notifier.h"
#include "platform/Translator.h"
#include "reports/layer/ReportPdfWriter.h"
#include "trace/Traza.h"

struct PageStripPrinter::Pages : std::enable_shared_from_this<Pages> {
    explicit Pages(Output output) : output(std::move(output)) {}

    // The printing thread: the pages one by one, until stopped with none left.
    void printAll()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stopping || !waiting.empty(); });
            if (waiting.empty()) return;
            const PreparedReport page = std::move(waiting.front());
            waiting.pop_front();
            busy = true;
            lock.unlock();
            const QString failure = printed(page);
            lock.lock();
            busy = false;
            if (!failure.isEmpty()) {
                failures.push_back(failure);
                if (QCoreApplication* application = QCoreApplication::instance())
                    QMetaObject::invokeMethod(
                        application, [self = shared_from_this()] { self->tellFailures(); }, Qt::QueuedConnection);
            }
            changed.notify_all();
        }
    }

    QString printed(const PreparedReport& page) const
    {
        try {
            return output(page);
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
    }

    void waitUntilOut()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return waiting.empty() && !busy; });
    }

    // Main thread: each failure once, whoever comes first, the event loop or finish.
    void tellFailures()
    {
        for (;;) {
            QString failure;
            {
                const std::lock_guard lock(mutex);
                if (failures.empty()) return;
                failure = failures.front();
                failures.pop_front();
            }
            tellPrintFailure(failure);
        }
    }

    const Output output;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<PreparedReport> waiting;
    std::deque<QString> failures;
    bool busy = false;
    bool stopping = false;
};

namespace {

// Translated when the output is made, on the main thread, which alone switches the language.
QString stripTitle()
{
    return QString::fromStdString(translated("Trazado de ECG"));
}

}  // namespace

PageStripPrinter::PageStripPrinter() : PageStripPrinter(std::make_shared<StripPrinterChoice>()) {}

PageStripPrinter::PageStripPrinter(std::shared_ptr<StripPrinterChoice> choice)
    : pages_(std::make_shared<Pages>(
          [choice, title = stripTitle()](const PreparedReport& page) { return choice->print(page, title); })),
      choice_(std::move(choice))
{
}

PageStripPrinter::PageStripPrinter(Output output) : pages_(std::make_shared<Pages>(std::move(output))) {}

PageStripPrinter::~PageStripPrinter()
{
    {
        const std::lock_guard lock(pages_->mutex);
        pages_->stopping = true;
    }
    pages_->changed.notify_all();
    if (thread_.joinable()) thread_.join();
    pages_->tellFailures();
}

PageStripPrinter::Output PageStripPrinter::pdfFiles(const QString& path)
{
    auto printed = std::make_shared<int>(0);
    return [path, printed, title = stripTitle()](const PreparedReport& page) {
        QString file = path;
        if (++*printed > 1) {
            const QFileInfo info(path);
            const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
            file = path.left(path.size() - suffix.size()) + "-" + QString::number(*printed) + suffix;
        }
        return ReportPdfWriter::write(page, file, title);
    };
}

void PageStripPrinter::print(const StripPrint& strip)
{
    if (!thread_.joinable()) thread_ = std::thread([pages = pages_] { pages->printAll(); });
    {
        const std::lock_guard lock(pages_->mutex);
        pages_->waiting.push_back(strip.page);
    }
    pages_->changed.notify_all();
}

bool PageStripPrinter::choosePrinter(QWidget* parent)
{
    return !choice_ || choice_->choose(parent, stripTitle());
}

void PageStripPrinter::finish()
{
    pages_->waitUntilOut();
    pages_->tellFailures();
}

void tellPrintFailure(const QString& reason)
{
    const std::string text = reason.toStdString();
    Traza::instancia()->imprimir(0, "No se pudo imprimir el trazado: %s", text.c_str());
    notifier().showMessage(translated(text), MessageType::Error, MessageButtons::Ok, translated("Atención"));
}
