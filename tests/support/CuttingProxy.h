#pragma once

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A relay on loopback between the program and the test server that breaks
// its connections when told: what a dropped network does to a connection,
// at a chosen moment. The program connects to port() instead of the
// server's port. Every connection can be cut at once, or the one that next
// sends a message holding a given text: that message reaches the server
// first or never, and no reply comes back. While refusing, new connections
// are closed as they come (a server that is away).
class CuttingProxy
{
public:
    CuttingProxy(const QString &serverHost, int serverPort)
    {
        m_server.sin_family = AF_INET;
        m_server.sin_port = htons(quint16(serverPort));
        inet_pton(AF_INET, serverHost.toLatin1().constData(), &m_server.sin_addr);
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in here {};
        here.sin_family = AF_INET;
        here.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof here;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&here), sizeof here) != 0
            || ::listen(m_listen, 16) != 0
            || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&here), &length) != 0)
            return;
        m_port = ntohs(here.sin_port);
        m_thread = std::thread([this] { relay(); });
    }
    ~CuttingProxy()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (const Pair &p : m_pairs) {
            ::close(p.client);
            ::close(p.server);
        }
        for (int server : m_silentServerSides)
            ::close(server);
        if (m_listen >= 0)
            ::close(m_listen);
    }
    CuttingProxy(const CuttingProxy &) = delete;
    CuttingProxy &operator=(const CuttingProxy &) = delete;

    // 0 when it could not listen.
    int port() const { return m_port; }

    // Cuts every connection now; returns once they are closed.
    void cutAll()
    {
        const int before = m_cuts;
        m_cutAll = true;
        while (m_cutAll && m_cuts >= before)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Drops every connection as a network does that fails without a word:
    // the program sees its connection go, the server does not, and keeps
    // the session (with its locks) until the relay ends.
    void dropSilently()
    {
        const int before = m_cuts;
        m_dropSilently = true;
        while (m_dropSilently && m_cuts >= before)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Cuts the connection whose message holds text, the occurrence-th time
    // one does; passOn: the message reaches the server before the cut.
    void cutOn(const QByteArray &text, bool passOn, int occurrence = 1)
    {
        std::lock_guard lock(m_mutex);
        m_text = text;
        m_passOn = passOn;
        m_left = occurrence;
    }
    // Whether the last cutOn() has cut.
    bool hasCut()
    {
        std::lock_guard lock(m_mutex);
        return m_text.isEmpty();
    }
    void refuse(bool on) { m_refuse = on; }

private:
    struct Pair
    {
        int client;
        int server;
    };

    static bool sendAll(int socket, const char *data, ssize_t size)
    {
        while (size > 0) {
            const ssize_t sent = ::send(socket, data, size_t(size), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            data += sent;
            size -= sent;
        }
        return true;
    }

    // Whether this message from the client ends its connection.
    bool cutsHere(const QByteArray &message, bool &passOn)
    {
        std::lock_guard lock(m_mutex);
        if (m_text.isEmpty() || !message.contains(m_text) || --m_left > 0)
            return false;
        passOn = m_passOn;
        m_text.clear();
        return true;
    }

    void relay()
    {
        char buffer[65536];
        while (!m_stop) {
            if (m_cutAll || m_dropSilently) {
                for (const Pair &p : m_pairs) {
                    ::close(p.client);
                    if (m_dropSilently)
                        m_silentServerSides.push_back(p.server);
                    else
                        ::close(p.server);
                }
                m_pairs.clear();
                ++m_cuts;
                m_cutAll = false;
                m_dropSilently = false;
            }
            std::vector<pollfd> fds {{m_listen, POLLIN, 0}};
            for (const Pair &p : m_pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0 && m_refuse) {
                    ::close(client);
                } else if (client >= 0) {
                    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                    if (::connect(server, reinterpret_cast<const sockaddr *>(&m_server), sizeof m_server) == 0)
                        m_pairs.push_back({client, server});
                    else {
                        ::close(server);
                        ::close(client);
                    }
                }
            }
            std::vector<size_t> ended;
            for (size_t i = 0; i < m_pairs.size(); ++i) {
                const Pair p = m_pairs[i];
                bool end = false;
                if (fds[1 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) {
                    const ssize_t got = ::recv(p.client, buffer, sizeof buffer, 0);
                    bool passOn = true;
                    const bool cut = got > 0 && cutsHere(QByteArray::fromRawData(buffer, int(got)), passOn);
                    if (got <= 0 || ((!cut || passOn) && !sendAll(p.server, buffer, got)) || cut)
                        end = true;
                }
                if (!end && (fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR))) {
                    const ssize_t got = ::recv(p.server, buffer, sizeof buffer, 0);
                    if (got <= 0 || !sendAll(p.client, buffer, got))
                        end = true;
                }
                if (end)
                    ended.push_back(i);
            }
            for (auto it = ended.rbegin(); it != ended.rend(); ++it) {
                ::close(m_pairs[*it].client);
                ::close(m_pairs[*it].server);
                m_pairs.erase(m_pairs.begin() + qsizetype(*it));
            }
        }
    }

    sockaddr_in m_server {};
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
    std::vector<Pair> m_pairs; // the relay thread's
    std::atomic<bool> m_stop {false};
    std::atomic<bool> m_cutAll {false};
    std::atomic<bool> m_dropSilently {false};
    std::vector<int> m_silentServerSides; // the relay thread's until it ends
    std::atomic<bool> m_refuse {false};
    std::atomic<int> m_cuts {0};
    std::mutex m_mutex;
    QByteArray m_text;
    bool m_passOn = false;
    int m_left = 0;
};
