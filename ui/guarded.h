// Runs an event handler's body; an error it raises is shown in a message box with its
// own text, and the program goes on.
#pragma once

#include <QString>
#include <exception>

#include "ui/message_boxes.h"

template <class Body>
void Guarded(QWidget* parent, Body&& body) {
    try {
        body();
    } catch (const std::exception& error) {
        MessageBoxes::ShowMessage(parent, QString::fromUtf8(error.what()));
    }
}
