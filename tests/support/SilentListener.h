#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A listening socket on loopback that takes connections and never answers
// them: a server's address where the host drops everything, or where the
// server's processes hang. Each connection it takes is numbered from 0 and
// told to onConnection (on the listener's thread); it knows which of them
// the client has given up (closed).
class SilentListener
{
public:
    // On the given port of 127.0.0.1 (a server's that is away meanwhile).
    // onConnection must be set before the first client comes.
    explicit SilentListener(int port, std::function<void(int connection)> onConnection = {})
        : m_onConnection(std::move(onConnection))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in here {};
        here.sin_family = AF_INET;
        here.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        here.sin_port = htons(uint16_t(port));
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&here), sizeof here) != 0
            || ::listen(m_listen, 16) != 0)
            return;
        m_listening = true;
        m_thread = std::thread([this] { run(); });
    }
    ~SilentListener()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        m_clients.push_back(m_listen);
        for (int socket : m_clients)
            if (socket >= 0)
                ::close(socket);
    }
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;

    bool listening() const { return m_listening; }
    // Whether the client of the connection still waits for an answer.
    bool waiting(int connection)
    {
        std::lock_guard lock(m_mutex);
        return connection >= 0 && size_t(connection) < m_clients.size() && m_clients[size_t(connection)] >= 0;
    }

private:
    void run()
    {
        char buffer[4096];
        while (!m_stop) {
            std::vector<pollfd> fds {{m_listen, POLLIN, 0}};
            std::vector<size_t> open;
            {
                std::lock_guard lock(m_mutex);
                for (size_t i = 0; i < m_clients.size(); ++i)
                    if (m_clients[i] >= 0) {
                        fds.push_back({m_clients[i], POLLIN, 0});
                        open.push_back(i);
                    }
            }
            if (::poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            for (size_t k = 0; k < open.size(); ++k) {
                if (!(fds[k + 1].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                // What the client sends is read and dropped; its end of the
                // connection is noted.
                if (::recv(fds[k + 1].fd, buffer, sizeof buffer, 0) > 0)
                    continue;
                std::lock_guard lock(m_mutex);
                ::close(m_clients[open[k]]);
                m_clients[open[k]] = -1;
            }
            if (fds[0].revents & POLLIN) {
                const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0)
                    continue;
                int number = 0;
                {
                    std::lock_guard lock(m_mutex);
                    number = int(m_clients.size());
                    m_clients.push_back(client);
                }
                if (m_onConnection)
                    m_onConnection(number);
            }
        }
    }

    std::function<void(int)> m_onConnection;
    int m_listen = -1;
    bool m_listening = false;
    std::thread m_thread;
    std::atomic<bool> m_stop {false};
    std::mutex m_mutex;
    std::vector<int> m_clients; // -1 once its client gave up
};
