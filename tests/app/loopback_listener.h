// A TCP listener on 127.0.0.1 that records every connection and every byte it is sent.
// Given a page, it answers each request with it, as a small web site.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

class LoopbackListener : public QObject {
public:
    LoopbackListener() {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections_;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    received_ += socket->readAll();
                    if (!page_.isEmpty() && received_.contains("\r\n\r\n")) {
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                                      QByteArray::number(page_.size()) + "\r\n\r\n" + page_);
                        socket->disconnectFromHost();
                    }
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    void SetPage(QByteArray page) { page_ = std::move(page); }
    QString Address() const { return QString("127.0.0.1:%1").arg(server_.serverPort()); }
    int Connections() const { return connections_; }
    const QByteArray& Received() const { return received_; }

private:
    QTcpServer server_;
    QByteArray page_;
    int connections_ = 0;
    QByteArray received_;
};
