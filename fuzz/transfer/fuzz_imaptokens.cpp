// libFuzzer target: the IMAP tokenizer on arbitrary text with two received literals. It
// never falls over, never nests deeper than its limit, and every token it returns is
// whole: a literal is one of the received ones, an atom holds no blank outside a section
// and no control byte, a quoted string no line end.
#include "transfer/imaptokens.h"

#include <cstddef>
#include <cstdint>

namespace {

const QList<QByteArray> fuzzLiterals{"first literal", QByteArray("second\nwith a line end")};

void check(const QList<IMAPToken> &tokens, int depth)
{
    if (depth > imapTokenMaxDepth)
        __builtin_trap();
    for (const IMAPToken &token : tokens) {
        switch (token.kind) {
        case IMAPToken::Literal:
            if (!fuzzLiterals.contains(token.text))
                __builtin_trap();
            break;
        case IMAPToken::Atom:
        case IMAPToken::Nil:
            if (token.text.isEmpty())
                __builtin_trap();
            for (const char c : token.text) {
                if (uchar(c) < 0x20 || c == 0x7f)
                    __builtin_trap();
            }
            if (token.text.contains(' ') && !token.text.contains('['))
                __builtin_trap();
            break;
        case IMAPToken::Quoted:
            if (token.text.contains('\n'))
                __builtin_trap();
            break;
        case IMAPToken::List:
            check(token.items, depth + 1);
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<IMAPToken> tokens;
    if (tokenizeImap(bytes, fuzzLiterals, &tokens))
        check(tokens, 0);
    return 0;
}
