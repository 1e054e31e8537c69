/*
 * Keeps one process-wide set of dialog answerers, which a DialogSeam replaces while it lives and
 * then restores, so nested seams must end in reverse order.
 */
#include "ui/dialogs/DialogSeam.h"

#include <utility>

namespace platform {
namespace {

DialogAnswerers& Installed()
{
    static DialogAnswerers answerers;
    return answerers;
}

} // namespace

const DialogAnswerers& InstalledDialogAnswerers()
{
    return Installed();
}

DialogSeam::DialogSeam(DialogAnswerers answerers)
    : previous_(std::exchange(Installed(), std::move(answerers)))
{}

DialogSeam::~DialogSeam()
{
    Installed() = std::move(previous_);
}

DialogAnswerers& DialogSeam::Answerers()
{
    return Installed();
}

} // namespace platform
