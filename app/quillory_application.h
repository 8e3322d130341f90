// The application object: an error that escapes an event handler is shown in a message
// box with its own text, and the program goes on.
#pragma once

#include <QApplication>

class QuilloryApplication : public QApplication {
    Q_OBJECT
public:
    QuilloryApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
