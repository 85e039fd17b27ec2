// The secure WebSocket client against a TLS WebSocket server written here with OpenSSL, whose
// self-signed certificate for "localhost" is made when the test runs: trusted (through
// SSL_CERT_FILE) and rightly named it connects and receives; untrusted or misnamed it fails.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/net/qj_server.h"
#include "engine/net/websocket_client.h"
#include "tests/net/net_fixture.h"

namespace {

namespace fs = std::filesystem;
using nettest::NetTest;

// A self-signed certificate for DNS:localhost with its key, written as PEM files.
struct Certificate {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    fs::path cert_file;
    Certificate()
    {
        key = EVP_EC_gen("P-256");
        cert = X509_new();
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "DNS:localhost");
        X509_add_ext(cert, san, -1);
        X509_EXTENSION_free(san);
        X509_EXTENSION* basic = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, "critical,CA:TRUE");
        X509_add_ext(cert, basic, -1);
        X509_EXTENSION_free(basic);
        X509_sign(cert, key, EVP_sha256());
        cert_file = fs::temp_directory_path() / ("kilnary_tls_" + std::to_string(::getpid()) + ".pem");
        FILE* f = std::fopen(cert_file.c_str(), "w");
        PEM_write_X509(f, cert);
        std::fclose(f);
    }
    ~Certificate()
    {
        X509_free(cert);
        EVP_PKEY_free(key);
        std::error_code ec;
        fs::remove(cert_file, ec);
    }
};

// Accepts TLS connections on 127.0.0.1, answers the WebSocket upgrade and sends one text
// message, "hello over tls", then holds the connection until the test ends.
class TlsWebSocketServer {
public:
    explicit TlsWebSocketServer(const Certificate& c)
    {
        m_ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(m_ctx, c.cert);
        SSL_CTX_use_PrivateKey(m_ctx, c.key);
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        ::listen(m_fd, 4);
        m_thread = std::thread([this] { Run(); });
    }
    ~TlsWebSocketServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
        SSL_CTX_free(m_ctx);
    }
    int port = 0;

private:
    void Run()
    {
        std::vector<std::pair<int, SSL*>> held;
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0) continue;
            timeval tv{2, 0};
            ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            SSL* ssl = SSL_new(m_ctx);
            SSL_set_fd(ssl, c);
            if (SSL_accept(ssl) != 1) {
                SSL_free(ssl);
                ::close(c);
                continue;
            }
            std::string request;
            char ch;
            while (request.find("\r\n\r\n") == std::string::npos && SSL_read(ssl, &ch, 1) == 1) request += ch;
            std::string key;
            WebSocket_CheckUpgradeRequest(reinterpret_cast<const uint8_t*>(request.data()), int64_t(request.size()), &key);
            const std::string reply = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                      "Sec-WebSocket-Accept: " + WebSocket_AcceptValue(key) + "\r\n\r\n";
            SSL_write(ssl, reply.data(), int(reply.size()));
            const std::string text = "hello over tls";
            uint8_t frame[64];
            size_t size = sizeof frame;
            WebSocket_WriteFrame(frame, &size, text.data(), text.size(), nullptr, true);
            SSL_write(ssl, frame, int(size));
            held.emplace_back(c, ssl);
        }
        for (auto& [c, ssl] : held) {
            SSL_free(ssl);
            ::close(c);
        }
    }
    SSL_CTX* m_ctx = nullptr;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class TlsTest : public NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        const char* had = std::getenv("SSL_CERT_FILE");
        m_had = had != nullptr;
        if (m_had) m_saved = had;
    }
    void TearDown() override
    {
        if (m_had) setenv("SSL_CERT_FILE", m_saved.c_str(), 1);
        else unsetenv("SSL_CERT_FILE");
        NetTest::TearDown();
    }
    // Connects a wss socket to url: the connect result event and the data events after it.
    nettest::NetEvent Connect(const std::string& url)
    {
        const double s = Num("network_create_socket", {7});
        EXPECT_EQ(Num("network_connect_raw_async", {s, url.c_str(), 0}), s);
        EXPECT_TRUE(PumpUntil([&] { return !OfType(4).empty(); }));
        return OfType(4).empty() ? nettest::NetEvent{} : OfType(4)[0];
    }
    bool m_had = false;
    std::string m_saved;
};

TEST_F(TlsTest, ATrustedRightlyNamedServerConnectsAndOthersFail)
{
    const Certificate cert;
    TlsWebSocketServer server(cert);
    const std::string port = std::to_string(server.port);
    struct Case {
        const char* what;
        bool trusted;
        std::string url;
        bool connects;
    };
    const Case cases[] = {
        {"trusted, named localhost", true, "wss://localhost:" + port + "/", true},
        {"plain ws URL on a wss socket is upgraded", true, "ws://localhost:" + port, true},
        {"untrusted", false, "wss://localhost:" + port, false},
        {"misnamed (the certificate does not name 127.0.0.1)", true, "wss://127.0.0.1:" + port, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        if (c.trusted) setenv("SSL_CERT_FILE", cert.cert_file.c_str(), 1);
        else unsetenv("SSL_CERT_FILE");
        const nettest::NetEvent result = Connect(c.url);
        EXPECT_EQ(result.succeeded, c.connects ? 1 : 0);
        if (!c.connects) continue;
        ASSERT_TRUE(PumpUntil([&] { return !OfType(3).empty(); }));
        EXPECT_EQ(OfType(3)[0].Text(), "hello over tls");
        EXPECT_EQ(OfType(3)[0].message_type, 2);
    }
    EXPECT_NE(capture.console.find("upgrading to wss://"), std::string::npos);
    EXPECT_NE(capture.console.find("certificate"), std::string::npos);
}

}  // namespace
