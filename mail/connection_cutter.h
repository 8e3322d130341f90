// Cuts the sockets of a running libcurl transfer from another thread. libcurl looks at
// its progress callback only about once a second while it waits for a reply; shutting
// the socket down wakes that wait at once, so a Cancel ends the call without delay.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <vector>

namespace quillory::mail {

class ConnectionCutter {
public:
    // Makes libcurl report the sockets of `curl` to `cutter` and close them through it.
    static void Attach(CURL* curl, const std::shared_ptr<ConnectionCutter>& cutter);

    // Shuts down every open socket of the transfer and any that it opens later.
    // Safe from any thread, also after the transfer has ended.
    void Cut();
    bool WasCut() const;

private:
    static int Opened(void* self, curl_socket_t socket, curlsocktype purpose);
    static int Close(void* self, curl_socket_t socket);

    mutable std::mutex mutex_;
    std::vector<curl_socket_t> open_;
    bool cut_ = false;
};

} // namespace quillory::mail
