// The spelling checker on a real dictionary (Debian's british-english, about 100,000
// entries): a generated 500 KB text checked through the dialog with Ignore at every stop,
// and the latency of suggestions for unknown words of 5 to 40 letters, each list found
// both by the whole-table scan and by the scan that skips entries whose length is out of
// reach, which must give the same lists. Run by hand (see README); the text and the words
// are seeded, so runs compare.
#include "benchhome.h"

#include "compose/spell.h"
#include "compose/spellchecker_p.h"
#include "toolkit/platform/registry.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/showmessage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The words a check looks up: ASCII letters only, which the dictionary knows.
QStringList plainWords(const QString &dictionaryPath)
{
    QFile file(dictionaryPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression letters(QStringLiteral("\\A[a-z]{2,12}\\z"));
    QStringList words;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString word = QString::fromUtf8(line);
        if (letters.match(word).hasMatch())
            words << word;
    }
    return words;
}

QString misspelt(const QString &word, QRandomGenerator &random)
{
    for (;;) {
        QString wrong = word;
        const int at = random.bounded(int(wrong.size()));
        wrong.insert(at, QLatin1Char(char('a' + random.bounded(26))));
        wrong.insert(random.bounded(int(wrong.size())), QLatin1Char('q'));
        bool known = false;
        QString replacement;
        lookupWord(wrong, &known, &replacement);
        if (!known)
            return wrong;
    }
}

// Paragraphs of dictionary words with 2 % misspelt, every fifth paragraph quoted, a URL
// now and then.
QString generatedText(const QStringList &words, qsizetype size, QRandomGenerator &random, int *wordCount,
                      int *misspelt)
{
    QString text;
    int paragraph = 0;
    while (text.size() < size) {
        const bool quoted = ++paragraph % 5 == 0;
        QString line = quoted ? QStringLiteral("> ") : QString();
        const int length = 40 + random.bounded(80);
        for (int i = 0; i < length; ++i) {
            QString word = words.at(random.bounded(int(words.size())));
            if (random.bounded(100) < 2) {
                word = ::misspelt(word, random);
                ++*misspelt;
            }
            if (i == 0)
                word[0] = word.at(0).toUpper();
            line += word;
            ++*wordCount;
            if (random.bounded(60) == 0)
                line += QStringLiteral(" https://www.example.org/") + words.at(random.bounded(int(words.size())));
            line += (i + 1) % 12 == 0 ? QStringLiteral(".\n") + (quoted ? QStringLiteral("> ") : QString())
                                      : QStringLiteral(" ");
        }
        text += line + QStringLiteral(".\n\n");
    }
    return text;
}

QString randomLetters(int length, QRandomGenerator &random)
{
    QString word;
    for (int i = 0; i < length; ++i)
        word += QLatin1Char(char('a' + random.bounded(26)));
    return word;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    // The offscreen platform warns at every stop that it cannot raise the dialog.
    static const QtMessageHandler previousHandler = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (!message.startsWith(QLatin1String("This plugin does not support")))
            previousHandler(type, context, message);
    });
    enterBenchHome();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString wordList = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/usr/share/dict/british-english");
    const QString installation = benchHome().path() + QStringLiteral("/install");
    QDir().mkpath(installation);
    if (!QFile::link(wordList, installation + QStringLiteral("/en-gb.dict"))) {
        std::fprintf(stderr, "cannot link %s\n", qPrintable(wordList));
        return 1;
    }
    setRegistryString(RegistryRoot::LocalMachine, QString::fromLatin1(programRegistryKey),
                      QStringLiteral("InstallDir"), installation);
    Config::resetToDefaults();
    // "Spell check complete" would wait for an OK nobody gives.
    setMessageHandler([](QWidget *, int, const QString &) {});

    QElapsedTimer clock;
    clock.start();
    if (!loadDictionaries()) {
        std::fprintf(stderr, "no dictionary in %s\n", qPrintable(wordList));
        return 1;
    }
    std::printf("dictionary: %s, %lld entries, loaded in %.1f ms\n", qPrintable(wordList),
                qint64(Spell::dictionary().entries().size()), clock.nsecsElapsed() / 1e6);

    QRandomGenerator random(20261215);
    const QStringList words = plainWords(wordList);
    int wordCount = 0;
    int misspeltCount = 0;
    const QString text = generatedText(words, 500 * 1024, random, &wordCount, &misspeltCount);
    QTextEdit editor;
    editor.setPlainText(text);
    QStringList stopWords;
    clock.restart();
    runSpellChecker(&editor, false);
    while (!SpellChecker::openCheckers().isEmpty()) {
        stopWords << SpellChecker::openCheckers().last()->currentWord();
        SpellChecker::openCheckers().last()->slotIgnore();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const double checkSeconds = clock.nsecsElapsed() / 1e9;
    std::printf("check: %lld characters, %d words (%d misspelt, some of them more than once), "
                "%lld stops with Ignore: %.2f s, %.2f us per word\n",
                qint64(text.size()), wordCount, misspeltCount, qint64(stopWords.size()), checkSeconds,
                checkSeconds * 1e6 / wordCount);
    // The same text again with every word it stopped at known: the walk and look-ups
    // alone, without the suggestions of the stops.
    for (const QString &word : stopWords)
        Spell::dictionary().addWord(word, SpellWordKind::Dictionary);
    QTextEdit again;
    again.setPlainText(text);
    int stopsAgain = 0;
    clock.restart();
    runSpellChecker(&again, false);
    while (!SpellChecker::openCheckers().isEmpty()) {
        ++stopsAgain;
        SpellChecker::openCheckers().last()->slotIgnore();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const double walkSeconds = clock.nsecsElapsed() / 1e9;
    std::printf("walk alone (those words known, %d stops): %.2f s, %.2f us per word\n", stopsAgain,
                walkSeconds, walkSeconds * 1e6 / wordCount);

    std::printf("\nsuggestions of unknown words, 100 per length (ms: median / worst)\n");
    std::printf("%7s %22s %22s %9s %6s\n", "letters", "length window", "whole table", "speed-up", "equal");
    bool allEqual = true;
    for (const int length : {5, 10, 20, 30, 40}) {
        std::vector<double> windowed;
        std::vector<double> full;
        bool equal = true;
        for (int i = 0; i < 100; ++i) {
            const QString word = randomLetters(length, random);
            clock.restart();
            const QStringList fast = Spell::dictionary().suggestions(word, SuggestionScan::LengthWindow);
            windowed.push_back(clock.nsecsElapsed() / 1e6);
            clock.restart();
            const QStringList slow = Spell::dictionary().suggestions(word, SuggestionScan::FullTable);
            full.push_back(clock.nsecsElapsed() / 1e6);
            equal = equal && fast == slow;
        }
        allEqual = allEqual && equal;
        std::printf("%7d %10.3f / %9.3f %10.3f / %9.3f %8.1fx %6s\n", length, median(windowed),
                    *std::max_element(windowed.begin(), windowed.end()), median(full),
                    *std::max_element(full.begin(), full.end()), median(full) / median(windowed),
                    equal ? "yes" : "NO");
    }
    std::printf("\nresults of both scans %s\n", allEqual ? "equal" : "DIFFER");
    return allEqual ? 0 : 2;
}
