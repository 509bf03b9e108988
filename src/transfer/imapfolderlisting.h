#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class IMAPFetcher;
class QFile;
class QTextStream;
struct IMAPInFlight;
struct IMAPResponse;

// An account's folder listing: the hierarchy delimiter, then LSUB and LIST under each
// folder prefix, written to the list's "~" file and put in place once whole.
class IMAPFolderListing
{
public:
    explicit IMAPFolderListing(IMAPFetcher &client);
    ~IMAPFolderListing();

    // Opens the "~" file of the list at path; false when it cannot be written.
    bool open(const QString &path);
    // Logged in: asks for the delimiter, then lists.
    void start();
    // A listing that failed or was cut off: the list written so far goes, the list of the
    // last complete fetch stays as it was.
    void abandon();

private:
    void onDelimiterData(IMAPInFlight &command, const IMAPResponse &response);
    void onDelimiterDone(IMAPInFlight &command, const IMAPResponse &response);
    void nextPrefix(bool first);
    void finish();
    void onFolderData(IMAPInFlight &command, const IMAPResponse &response);
    void onSubscribedDone(IMAPInFlight &command, const IMAPResponse &response);
    void onListedDone(IMAPInFlight &command, const IMAPResponse &response);
    void closeFile();

    IMAPFetcher &client;
    QStringList prefixes;
    QString reference;
    int listed = 0;
    QString path;
    std::unique_ptr<QFile> file;
    std::unique_ptr<QTextStream> stream;
    bool inboxListed = false;
    QStringList subscribed;
};
