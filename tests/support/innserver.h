#pragma once

// A private INN news server for the NNTP tests: its own tree in a temporary directory
// (configuration, active file, spool, history), innd on a feed port and two standalone
// nnrpd readers on 127.0.0.1, one plain (with STARTTLS) and one with TLS from the start.
// Everything it started is stopped in the destructor.
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class InnServer
{
public:
    InnServer();
    ~InnServer();

    // Before start: a group in the initial active file (status 'y' or 'm'), with its
    // description (none when empty).
    void addGroup(const QString &name, const QString &description = QString(), char status = 'y');
    // The TLS certificate and key (PEM files) nnrpd serves; none: no TLS.
    void setTlsFiles(const QString &certificate, const QString &key);

    // Builds the tree and starts innd and the readers; false (see log) when one does not
    // come up within a few seconds.
    bool start();
    void stop();
    QString log() const;

    quint16 port() const { return readerPort; }       // plain, STARTTLS
    quint16 tlsPort() const { return tlsReaderPort; } // TLS from the start
    quint16 feedPort() const { return innPort; }
    static QString user() { return QStringLiteral("tester"); }
    static QString password() { return QStringLiteral("secret"); }
    // The path host INN names in its Xref lines.
    static QString pathHost() { return QStringLiteral("inn.test"); }

    // A group created while running (ctlinnd newgroup); a description when not empty.
    bool createGroup(const QString &name, const QString &description = QString());
    // Feeds whole articles (LF or CR LF lines, each with Message-ID and Newsgroups) to innd
    // over the feed port; false when innd refuses one.
    bool feedArticles(const QList<QByteArray> &articles);
    // A plain article for the groups (comma-separated), with that Message-ID and body.
    static QByteArray makeArticle(const QString &groups, const QString &messageId,
                                  const QString &subject, const QByteArray &body);
    bool cancelArticle(const QString &messageId);

private:
    bool runAsNews(const QString &program, const QStringList &arguments, QByteArray *output = nullptr);
    bool startDaemon(QProcess &process, const QString &program, const QStringList &arguments);
    bool waitForPort(quint16 port, QProcess &process);
    QStringList newsCommand(const QString &program, const QStringList &arguments) const;
    QString innPath(const QString &relative) const;

    QTemporaryDir dir;
    struct InitialGroup
    {
        QString name;
        QString description;
        char status = 'y';
    };
    QList<InitialGroup> initialGroups;
    QString certificateFile;
    QString keyFile;
    quint16 readerPort = 0;
    quint16 tlsReaderPort = 0;
    quint16 innPort = 0;
    QProcess innd;
    QProcess reader;
    QProcess tlsReader;
    mutable QByteArray messages;
    QStringList daemonOutputs;
    bool started = false;
};
