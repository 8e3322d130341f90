/*
 * Sets the program's names, and turns any std::exception that escapes event delivery into a
 * message box over the active window.
 */
#include "app/quillory_application.h"

#include <exception>

#include "ui/message_boxes.h"

QuilloryApplication::QuilloryApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("Quillory");
    setOrganizationName("Quillory");
}

bool QuilloryApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        MessageBoxes::ShowMessage(activeWindow(), QString::fromUtf8(error.what()));
    }
    // The failed event counts as not handled.
    return false;
}
