/*
 * Keeps a list, under one mutex, of the sockets libcurl opens for one transfer, so that Cut on
 * another thread can shut each one down and refuse any that come later. libcurl is given only the
 * raw pointer, so the caller must keep the shared cutter alive as long as the handle.
 */
#include "mail/connection_cutter.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace quillory::mail {

void ConnectionCutter::Attach(CURL* curl, const std::shared_ptr<ConnectionCutter>& cutter) {
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, &ConnectionCutter::Opened);
    // The raw pointer handed to both callbacks.
    curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, cutter.get());
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &ConnectionCutter::Close);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, cutter.get());
}

int ConnectionCutter::Opened(void* self, curl_socket_t socket, curlsocktype) {
    auto& cutter = *static_cast<ConnectionCutter*>(self);
    std::lock_guard lock(cutter.mutex_);
    if (cutter.cut_) return CURL_SOCKOPT_ERROR;  // no new connection after a cut
    cutter.open_.push_back(socket);
    return CURL_SOCKOPT_OK;
}

// Closing under the lock keeps Cut from reaching a number the system has handed out again.
int ConnectionCutter::Close(void* self, curl_socket_t socket) {
    auto& cutter = *static_cast<ConnectionCutter*>(self);
    std::lock_guard lock(cutter.mutex_);
    std::erase(cutter.open_, socket);
    return ::close(socket);
}

void ConnectionCutter::Cut() {
    std::lock_guard lock(mutex_);
    cut_ = true;
    // shutdown rather than close: the descriptor stays open for libcurl to close through Close,
    // but a blocked wait on it wakes at once.
    for (curl_socket_t socket : open_) ::shutdown(socket, SHUT_RDWR);
}

bool ConnectionCutter::WasCut() const {
    std::lock_guard lock(mutex_);
    return cut_;
}

} // namespace quillory::mail
