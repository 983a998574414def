/*
 * Answers update messages by sending the asking widget an enable, disable, check or uncheck
 * command, and returns 1 so that the toolkit takes the message as handled.
 */
#include "document/gui/feature_target.h"

using namespace FX;

long FeatureTarget::onUpdAtomsPresent(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.atomCount != 0);
}

long FeatureTarget::enableSender(FXObject* sender, bool enabled) {
    sender->handle(nullptr, FXSEL(SEL_COMMAND, enabled ? FXWindow::ID_ENABLE : FXWindow::ID_DISABLE), nullptr);
    return 1;
}

long FeatureTarget::checkSender(FXObject* sender, bool checked) {
    sender->handle(nullptr, FXSEL(SEL_COMMAND, checked ? FXWindow::ID_CHECK : FXWindow::ID_UNCHECK), nullptr);
    return 1;
}
