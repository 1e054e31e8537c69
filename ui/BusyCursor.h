#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace platform {

// Shows the busy cursor for as long as it lives: around work on a file or a sort, which the
// user waits for. It is gone again before any error box comes up.
class BusyCursor
{
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace platform
