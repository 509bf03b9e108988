/*
 * Runs openssl and a small Python script as child processes, so a test can speak real TLS to a
 * loopback server. makeCertificates() has to succeed first, because start() just hands certificate
 * and key paths to the script. start() then launches the script and reads the chosen port from its
 * standard output. While the server runs, the two processes share files in the temporary
 * directory: setReply() writes the reply that the script reads anew for each GET, and the script
 * appends to the log that requestedPaths() reads.
 */
#pragma once

#include "serverlifetime.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A throw-away certificate authority and an HTTPS server on 127.0.0.1 for the update check.
// The CA signs a leaf for 127.0.0.1/localhost and one for wrong.example; a third leaf for
// 127.0.0.1 is self-signed. The server answers every GET from the reply set last (status,
// body, delay) and notes each requested path. Everything it made is gone with the object.
class HttpsFixture
{
public:
    // start() turns the value into the base name of a .pem and .key pair: good, wrong or self.
    enum Leaf { GoodLeaf, WrongHostLeaf, SelfSignedLeaf };

    HttpsFixture() = default;
    // stop() lets the script end on a terminate request; QProcess's own destructor would kill it
    // outright.
    ~HttpsFixture() { stop(); }

    // False (with why()) when openssl fails.
    bool makeCertificates()
    {
        const QString ext = path("ext.cnf");
        writeFile(ext, "[good]\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n"
                       "[wrong]\nsubjectAltName=DNS:wrong.example\n"
                       "[ca]\nbasicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n");
        // The CA comes first because both signed leaves need ca.pem and ca.key. -nodes leaves the
        // keys unencrypted, so neither openssl nor the script waits for a passphrase.
        if (!openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Test CA",
                      "-keyout", path("ca.key"), "-out", path("ca.pem"), "-extensions", "ca", "-config",
                      caConfig()}))
            return false;
        // The word serves as file name and as section of ext.cnf at once: "wrong" yields
        // wrong.key, wrong.csr and wrong.pem, with the host name from [wrong].
        for (const char *leaf : {"good", "wrong"}) {
            const QString name = QString::fromLatin1(leaf);
            const QString cn = name == QLatin1String("good") ? QStringLiteral("127.0.0.1") : QStringLiteral("wrong.example");
            // The request carries just the key and subject; the subjectAltName is added at
            // signing, from ext.cnf. A failed request skips the signing.
            if (!openssl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + cn, "-keyout",
                          path(name + ".key"), "-out", path(name + ".csr")})
                || !openssl({"x509", "-req", "-in", path(name + ".csr"), "-CA", path("ca.pem"), "-CAkey",
                             path("ca.key"), "-CAcreateserial", "-days", "2", "-extfile", ext, "-extensions",
                             name, "-out", path(name + ".pem")}))
                return false;
        }
        // Its names equal those of the good leaf, so a client that trusts just the CA can object
        // to the issuer but not to the host.
        return openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout", path("self.key"), "-out",
                        path("self.pem")});
    }

    QString caFile() const { return path("ca.pem"); }

    // Starts a server presenting leaf and returns its base URL, "https://127.0.0.1:<port>";
    // empty when it did not come up.
    QString start(Leaf leaf)
    {
        // One QProcess runs one program at a time, so an earlier server has to end first.
        stop();
        writeFile(path("server.py"), serverScript);
        // Paths noted for an earlier server would otherwise show up in requestedPaths().
        QFile::remove(path("requests.log"));
        // The first request needs a reply file to read. This also overwrites an earlier reply, so
        // a test calls setReply() after start().
        setReply(200, QByteArray());
        const QString name = leaf == GoodLeaf ? "good" : leaf == WrongHostLeaf ? "wrong" : "self";
        server.setProgram(QStringLiteral("/usr/bin/python3"));
        server.setArguments({path("server.py"), path(name + ".pem"), path(name + ".key"), path("reply.txt"),
                             path("requests.log")});
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        stopWithThisProcess(server);
        server.start();
        // A started process is not yet a listening one. The script prints its port after binding
        // and loading the certificate, so the first output means that connections are accepted; a
        // script that fails before that ends without output and lands here too.
        if (!server.waitForStarted(10000) || !server.waitForReadyRead(10000)) {
            failure = QStringLiteral("the HTTPS server did not start");
            return QString();
        }
        const QByteArray port = server.readLine().trimmed();
        return QStringLiteral("https://127.0.0.1:") + QString::fromLatin1(port);
    }

    void stop()
    {
        // Up to five seconds for a polite end, then a kill and up to five more. With no server
        // running this does nothing, so repeated calls do no harm.
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            if (!server.waitForFinished(5000)) {
                server.kill();
                server.waitForFinished(5000);
            }
        }
    }

    // A base URL on which nothing listens: the port of a server that has stopped again.
    QString deadUrl()
    {
        // A real server is started for this, so the certificates must exist, and a server already
        // running is stopped. The result is empty when the start fails.
        const QString url = start(GoodLeaf);
        stop();
        return url;
    }

    // The reply file: status and delay on the first line, then the body byte for byte.
    void setReply(int status, const QByteArray &body, double delaySeconds = 0)
    {
        // setReply(404, "no", 0.5) writes "404 0.5\nno". The script cuts at the first newline, so
        // the body may hold newlines of its own.
        writeFile(path("reply.txt"), QByteArray::number(status) + ' ' + QByteArray::number(delaySeconds) + '\n' + body);
    }

    // In order of arrival, query strings included. The script logs a path before it sleeps, so a
    // delayed request is listed while its client still waits. Without a request there is no log
    // file and the list is empty.
    QStringList requestedPaths() const
    {
        QFile file(path("requests.log"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QString why() const { return failure; }

private:
    // HTTPServer handles one request at a time, so a delayed reply holds up the next one. The
    // flush matters: output to a pipe is buffered, and start() would otherwise wait for the port
    // until it timed out.
    static constexpr const char *serverScript = R"(import http.server, ssl, sys, time
cert, key, reply, log = sys.argv[1:5]
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(log, 'a') as f:
            f.write(self.path + '\n')
        with open(reply, 'rb') as f:
            head, _, body = f.read().partition(b'\n')
        status, delay = head.split()
        time.sleep(float(delay))
        self.send_response(int(status))
        self.send_header('Content-Type', 'text/plain')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(('127.0.0.1', 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

    QString path(const QString &name) const { return dir.filePath(name); }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Gives openssl its own configuration in place of the system's. The [dn] section may be empty
    // because -subj supplies the name.
    QString caConfig()
    {
        const QString config = path("ca.cnf");
        writeFile(config, "[req]\ndistinguished_name=dn\n[dn]\n[ca]\nbasicConstraints=critical,CA:TRUE\n"
                          "keyUsage=critical,keyCertSign,cRLSign\n");
        return config;
    }

    static void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }

    bool openssl(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("openssl"), arguments);
        // A program that cannot be started also fails waitForFinished(). The channels are merged
        // so that openssl's error text reaches the message.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            failure = QStringLiteral("openssl %1: %2").arg(arguments.join(' '), QString::fromLocal8Bit(process.readAll()));
            return false;
        }
        return true;
    }

    // Declared before the process and so destroyed after it: the directory outlives the server
    // that uses its files.
    QTemporaryDir dir;
    QProcess server;
    // The latest failure; a later success does not clear it.
    QString failure;
};
