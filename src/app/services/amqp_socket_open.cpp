/*
 * Opens one plain or TLS socket for an AMQP connection and puts any failure into readable words.
 * For TLS it sets up the CA, the protocol versions and the host check before dialling, and
 * installs a callback that notes the first certificate objection in a thread-local. After a failed
 * open, that note, the library status and the OpenSSL error queue together decide the wording.
 * Setup, handshake and error reading therefore have to happen on the same thread.
 */
#include "app/services/amqp_socket_open.h"

#include <amqp_ssl_socket.h>
#include <amqp_tcp_socket.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <QHostAddress>

namespace {

// What the certificate check objected to first during this thread's handshake. The handshake
// runs on the connection's own worker thread, so a thread-local is all the state it needs.
struct VerifyFailure {
    int error = X509_V_OK;
    int depth = 0;
};
thread_local VerifyFailure t_verifyFailure;

// OpenSSL calls this while it checks the chain. Passing preverifyOk back unchanged keeps OpenSSL's
// verdict; returning 1 instead would let a rejected certificate through.
int recordVerifyFailure(int preverifyOk, X509_STORE_CTX* store) {
    if (!preverifyOk && t_verifyFailure.error == X509_V_OK) {
        t_verifyFailure.error = X509_STORE_CTX_get_error(store);
        t_verifyFailure.depth = X509_STORE_CTX_get_error_depth(store);
    }
    return preverifyOk;
}

QString statusText(int status) {
    return QString::fromUtf8(amqp_error_string2(status));
}

// Says which check failed: the name, the chain (and how), or the handshake itself.
QString tlsFailure(int status, const QString& host) {
    const VerifyFailure v = t_verifyFailure;
    if (v.error == X509_V_ERR_HOSTNAME_MISMATCH || v.error == X509_V_ERR_IP_ADDRESS_MISMATCH) {
        return QStringLiteral("TLS: broker certificate does not name host [%1]").arg(host);
    }
    if (v.error != X509_V_OK) {
        return QStringLiteral("TLS: broker certificate chain rejected [%1] at depth %2")
            .arg(QString::fromUtf8(X509_verify_cert_error_string(v.error)))
            .arg(v.depth);
    }
    QString detail = statusText(status);
    // Peeking leaves the queue untouched; amqpOpenSocket clears it once the text is built.
    if (const unsigned long e = ERR_peek_last_error(); e != 0) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        detail += QStringLiteral(" (") + QString::fromUtf8(buf) + u')';
    }
    return QStringLiteral("TLS: handshake failed [%1]").arg(detail);
}

// Library statuses are negative, so the TLS block runs downwards from AMQP_STATUS_SSL_ERROR, which
// is included, to the end marker, which is not.
bool isTlsStatus(int status) {
    return status <= AMQP_STATUS_SSL_ERROR && status > _AMQP_STATUS_SSL_NEXT_VALUE;
}

}  // namespace

AmqpSocketOpened amqpOpenSocket(amqp_connection_state_t conn,
                                const AmqpConnectionSettings& settings, const std::string& address,
                                int timeoutSeconds) {
    AmqpSocketOpened out;
    // The connection state owns the new socket, so the early returns below have nothing to free.
    amqp_socket_t* socket = settings.tls ? amqp_ssl_socket_new(conn) : amqp_tcp_socket_new(conn);
    if (!socket) {
        out.failure = settings.tls ? QStringLiteral("TLS: no socket") : QStringLiteral("no socket");
        return out;
    }
    if (settings.tls) {
        auto* ctx = static_cast<SSL_CTX*>(amqp_ssl_socket_get_context(socket));
        if (!settings.caFile.isEmpty()) {
            if (amqp_ssl_socket_set_cacert(socket, settings.caFile.toLocal8Bit().constData()) !=
                AMQP_STATUS_OK) {
                out.failure = QStringLiteral("TLS: cannot read CA file [%1]").arg(settings.caFile);
                return out;
            }
        } else if (!ctx || SSL_CTX_set_default_verify_paths(ctx) != 1) {
            out.failure = QStringLiteral("TLS: cannot load the system CA store");
            return out;
        }
        amqp_ssl_socket_set_ssl_versions(socket, AMQP_TLSv1_2, AMQP_TLSvLATEST);
        amqp_ssl_socket_set_verify_peer(socket, 1);
        // The name is checked by OpenSSL against the host name we were given, not the address we
        // dial, and IP addresses in the certificate count too.
        amqp_ssl_socket_set_verify_hostname(socket, 0);
        X509_VERIFY_PARAM* param = ctx ? SSL_CTX_get0_param(ctx) : nullptr;
        const QByteArray host = settings.host.toUtf8();
        const bool hostSet =
            param && (QHostAddress(settings.host).isNull()
                          ? X509_VERIFY_PARAM_set1_host(param, host.constData(), 0) == 1
                          : X509_VERIFY_PARAM_set1_ip_asc(param, host.constData()) == 1);
        if (!hostSet) {
            out.failure = QStringLiteral("TLS: cannot check host [%1]").arg(settings.host);
            return out;
        }
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, recordVerifyFailure);
        // The note and the OpenSSL error queue both outlive a handshake on this thread. Without a
        // reset, a second attempt could be blamed on the certificate that an earlier address
        // presented.
        t_verifyFailure = {};
        ERR_clear_error();
    }
    timeval openTimeout{timeoutSeconds, 0};
    const int st = amqp_socket_open_noblock(socket, address.c_str(), settings.port, &openTimeout);
    if (st == AMQP_STATUS_OK) {
        out.ok = true;
        return out;
    }
    // A noted objection counts as a TLS failure even if the status lies outside the TLS range.
    // Every other failed open falls through and is reported as unreachable, for TLS and plain
    // sockets alike.
    if (settings.tls && (isTlsStatus(st) || t_verifyFailure.error != X509_V_OK)) {
        out.failure = tlsFailure(st, settings.host);
        ERR_clear_error();
        return out;
    }
    out.unreachable = true;
    out.failure = statusText(st);
    return out;
}
