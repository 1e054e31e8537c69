#include "ui/platform/FileDrop.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <optional>
#include <utility>

namespace platform {
namespace {

// Takes the drag and drop events of the window, where it is installed. A child of the window.
class FileDropFilter : public QObject
{
public:
    FileDropFilter(QWidget* window, std::function<bool(const QString&)> takes,
                   std::function<void(const QString&)> dropped)
        : QObject(window), window_(window), takes_(std::move(takes)), dropped_(std::move(dropped))
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (Taken(*drag)) {
                drag->acceptProposedAction();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (const std::optional<QString> path = Taken(*drop)) {
                drop->acceptProposedAction();
                // Once the drop is over: the command may show dialogs, and the program that
                // dragged waits for the drop's answer meanwhile.
                QTimer::singleShot(0, window_, [this, file = *path] {
                    if (TakesInput() && takes_(file)) {
                        dropped_(file);
                    }
                });
            } else {
                drop->ignore();
            }
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    bool TakesInput() const
    {
        return window_->isEnabled() && QApplication::activeModalWidget() == nullptr;
    }

    // The file the drop brings, when it is one the window takes now.
    std::optional<QString> Taken(const QDropEvent& drop) const
    {
        if (!TakesInput()) {
            return std::nullopt;
        }
        const QMimeData* data = drop.mimeData();
        if (data == nullptr || !data->hasUrls() || data->urls().size() != 1 ||
            !data->urls().front().isLocalFile()) {
            return std::nullopt;
        }
        const QString path = data->urls().front().toLocalFile();
        if (!takes_(path)) {
            return std::nullopt;
        }
        return path;
    }

    QWidget* window_;
    std::function<bool(const QString&)> takes_;
    std::function<void(const QString&)> dropped_;
};

} // namespace

void AcceptFileDrops(QWidget* window, std::function<bool(const QString& path)> takes,
                     std::function<void(const QString& path)> dropped)
{
    window->setAcceptDrops(true);
    window->installEventFilter(new FileDropFilter(window, std::move(takes), std::move(dropped)));
}

} // namespace platform
