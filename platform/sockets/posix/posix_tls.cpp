// TLS client streams over OpenSSL: the system's certificate authorities (and the file named by
// SSL_CERT_FILE, which OpenSSL's default paths honour), SNI, and a check of the server's name.
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <mutex>
#include <string>

#include "platform/sockets/sockets.h"

namespace platform::sockets {

namespace {

std::string openssl_error(const char* what)
{
    std::string text = what;
    const unsigned long e = ERR_get_error();
    if (e != 0) {
        char buffer[256];
        ERR_error_string_n(e, buffer, sizeof buffer);
        text += ": ";
        text += buffer;
    }
    ERR_clear_error();
    return text;
}

class OpenSslStream final : public TlsStream {
public:
    OpenSslStream(SSL_CTX* context, SSL* ssl) : m_context(context), m_ssl(ssl) {}
    ~OpenSslStream() override
    {
        SSL_free(m_ssl);
        SSL_CTX_free(m_context);
    }

    int Handshake() override
    {
        ERR_clear_error();
        const int r = SSL_connect(m_ssl);
        if (r == 1) return 1;
        const int e = SSL_get_error(m_ssl, r);
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) return 0;
        const long verify = SSL_get_verify_result(m_ssl);
        if (verify != X509_V_OK) m_error = std::string("certificate refused: ") + X509_verify_cert_error_string(verify);
        else m_error = openssl_error("TLS handshake failed");
        return -1;
    }
    int64_t Read(void* bytes, size_t count) override
    {
        ERR_clear_error();
        size_t done = 0;
        if (SSL_read_ex(m_ssl, bytes, count, &done) == 1) return int64_t(done);
        const int e = SSL_get_error(m_ssl, 0);
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) return -1;
        if (e == SSL_ERROR_ZERO_RETURN) return 0;
        m_error = openssl_error("TLS read failed");
        return -2;
    }
    int64_t Write(const void* bytes, size_t count) override
    {
        ERR_clear_error();
        size_t done = 0;
        if (SSL_write_ex(m_ssl, bytes, count, &done) == 1) return int64_t(done);
        const int e = SSL_get_error(m_ssl, 0);
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) return -1;
        m_error = openssl_error("TLS write failed");
        return -2;
    }
    bool Pending() const override { return SSL_pending(m_ssl) > 0; }
    std::string ErrorText() const override { return m_error; }

private:
    SSL_CTX* m_context;
    SSL* m_ssl;
    std::string m_error;
};

}  // namespace

std::unique_ptr<TlsStream> Posix_StartTls(int fd, const char* host, std::string* error)
{
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (context == nullptr) {
        if (error != nullptr) *error = openssl_error("cannot make a TLS context");
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_set_default_verify_paths(context) != 1) {
        if (error != nullptr) *error = openssl_error("cannot read the certificate authorities");
        SSL_CTX_free(context);
        return nullptr;
    }
    SSL* ssl = SSL_new(context);
    if (ssl == nullptr || SSL_set_fd(ssl, fd) != 1 || SSL_set_tlsext_host_name(ssl, host) != 1 ||
        SSL_set1_host(ssl, host) != 1) {
        if (error != nullptr) *error = openssl_error("cannot set up the TLS stream");
        if (ssl != nullptr) SSL_free(ssl);
        SSL_CTX_free(context);
        return nullptr;
    }
    return std::make_unique<OpenSslStream>(context, ssl);
}

}  // namespace platform::sockets
