#pragma once

// A throwaway GNUPGHOME for tests that run the real gpg. It lives under /tmp with a short
// name because gpg-agent's socket path must fit a sun_path; only this user may enter it;
// its agent caches no passphrase, so the driver's own passphrase memory is what a test sees.
// The destructor stops the agent gpg started there before the directory goes: removing a
// home under a running agent leaves the agent behind.
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class GpgHome
{
public:
    GpgHome()
    {
        if (!dir.isValid())
            return;
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile conf(dir.path() + QStringLiteral("/gpg-agent.conf"));
        ready = conf.open(QIODevice::WriteOnly)
            && conf.write("default-cache-ttl 0\nmax-cache-ttl 0\n") > 0 && conf.flush();
    }
    ~GpgHome() { stopAgent(); }
    GpgHome(const GpgHome &) = delete;
    GpgHome &operator=(const GpgHome &) = delete;

    bool isValid() const { return ready; }
    QString path() const { return dir.path(); }
    QString filePath(const QString &name) const { return dir.filePath(name); }

    // Points the program's own gpg runs at this home.
    void use() const { qputenv("GNUPGHOME", QFile::encodeName(dir.path())); }

    // Runs the fixture's own gpg on this home; true when it exited with 0.
    bool gpg(const QStringList &arguments, QByteArray *output = nullptr) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral("gpg"), arguments);
        const bool ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
        if (output)
            *output = process.readAllStandardOutput();
        return ok;
    }

    // A new key pair for userId (an existing one of that ID is no obstacle), its secret key
    // protected by passphrase.
    bool generateKey(const QString &userId, const QString &passphrase) const
    {
        return gpg({QStringLiteral("--batch"), QStringLiteral("--yes"), QStringLiteral("--pinentry-mode"),
                    QStringLiteral("loopback"), QStringLiteral("--passphrase"), passphrase,
                    QStringLiteral("--quick-gen-key"), userId, QStringLiteral("future-default"),
                    QStringLiteral("default"), QStringLiteral("never")});
    }

    void stopAgent() const
    {
        if (!dir.isValid())
            return;
        QProcess kill;
        kill.setProcessEnvironment(environment());
        kill.start(QStringLiteral("gpgconf"), {QStringLiteral("--kill"), QStringLiteral("all")});
        kill.waitForFinished(30000);
    }

private:
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GNUPGHOME"), dir.path());
        return environment;
    }

    QTemporaryDir dir{QStringLiteral("/tmp/sg.XXXXXX")};
    bool ready = false;
};
