#!/usr/bin/python3
"""Writes the MIME benchmark's messages: a fixed seed, so every run and both parsers
see the same bytes. LF line ends, as the store keeps them.

    make_mime_corpus.py DIRECTORY [COUNT] [SEED] [MIX]

Each message is a .eml file; all.mbox holds them all in one mbox ("From " lines,
an empty line after each message, body lines starting "From " quoted with ">").

MIX "standard" (the default): 40% text/plain (quoted-printable or 8bit), 35%
multipart/alternative, 25% multipart/mixed with one or two base64 attachments of
1.5-9 KB named in RFC 2231 form; RFC 2047 subjects and display names throughout.
20,000 messages come to about 128 MB.

MIX "varied": more short notes and fewer but larger attachments: 50% short
text/plain (1-12 lines), 15% long text/plain (80-300 lines), 15%
multipart/alternative, 20% multipart/mixed with one to four attachments of 0.5-60 KB;
Cc on half the messages, one to four Received lines.
"""
import base64
import os
import quopri
import random
import sys

WORDS = ("the of and to in is you that it he was for on are as with his they at be this "
         "from have or by one had not but what all were when we there can an your which "
         "their said if do will each about how up out them then she many some so these "
         "would other into has more her two like him see time could no make than first "
         "been its who now people my made over did down only way find use may water long "
         "little very after words called just where most know get through back much go "
         "good new write our used me man too any day same right look think also around "
         "another came come work three word must because does part even place well such "
         "Grüße Straße naïve façade déjà résumé Ångström smørrebrød żółć Ελλάδα Москва").split()
NAMES = ("Anna Müller", "Jörg Strauß", "Zoë Lefèvre", "Łukasz Wąs", "John Smith",
         "Mary O'Brien", "Søren Kierkegård", "Renée Dubois", "Ivan Petrov", "José Núñez")
CHARSETS = ("utf-8", "iso-8859-1", "iso-8859-15")


def words(rng, count):
    return " ".join(rng.choice(WORDS) for _ in range(count))


def paragraph_text(rng, lines):
    out = []
    for _ in range(lines):
        out.append(words(rng, rng.randint(6, 13)))
        if rng.random() < 0.15:
            out.append("")
    return "\n".join(out) + "\n"


def encodable(text, charset):
    try:
        text.encode(charset)
        return charset
    except UnicodeEncodeError:
        return "utf-8"


def encoded_word(rng, text):
    charset = encodable(text, rng.choice(CHARSETS))
    raw = text.encode(charset)
    if rng.random() < 0.5:
        return "=?%s?b?%s?=" % (charset, base64.b64encode(raw).decode())
    q = quopri.encodestring(raw, header=True).decode().replace("\n", "")
    return "=?%s?q?%s?=" % (charset, q)


def header_text(rng, text):
    if all(ord(c) < 128 for c in text):
        return text
    # Words of at most about 40 input characters, so the header folds.
    pieces = []
    while text:
        cut = min(len(text), 30)
        pieces.append(encoded_word(rng, text[:cut]))
        text = text[cut:]
    return "\n ".join(pieces)


def address(rng, n):
    name = rng.choice(NAMES)
    local = name.split()[0].lower().encode("ascii", "ignore").decode() or "user"
    return "%s <%s%d@example.org>" % (header_text(rng, name), local, n)


def qp_body(text, charset):
    return quopri.encodestring(text.encode(charset)).decode("ascii")


def text_part(rng, subtype, text):
    charset = encodable(text, rng.choice(CHARSETS))
    if rng.random() < 0.5:
        return ("Content-Type: text/%s; charset=%s\nContent-Transfer-Encoding: quoted-printable\n\n%s"
                % (subtype, charset, qp_body(text, charset)))
    return ("Content-Type: text/%s; charset=%s\nContent-Transfer-Encoding: 8bit\n\n" % (subtype, charset),
            text.encode(charset))


def join(*pieces):
    out = bytearray()
    for piece in pieces:
        if isinstance(piece, tuple):
            for p in piece:
                out += p if isinstance(p, bytes) else p.encode("utf-8")
        else:
            out += piece if isinstance(piece, bytes) else piece.encode("utf-8")
    return bytes(out)


def html_of(text):
    paragraphs = "".join("<p>%s</p>\n" % line for line in text.split("\n") if line)
    return "<html><head><title>x</title></head><body>\n%s</body></html>\n" % paragraphs


def rfc2231_name(rng, n):
    name = "%s-%d.%s" % (rng.choice(("Bericht", "résumé", "Übersicht", "naïve plan", "data")), n,
                         rng.choice(("pdf", "bin", "png", "zip")))
    # Escape byte by byte: a character outside ASCII gives several "%XX".
    escaped = ""
    for c in name:
        if ord(c) < 128 and (c.isalnum() or c in "-."):
            escaped += c
        else:
            escaped += "".join("%%%02X" % b for b in c.encode("utf-8"))
    if len(escaped) > 24 and rng.random() < 0.5:
        return "filename*0*=utf-8''%s;\n filename*1*=%s" % (escaped[:20], escaped[20:])
    return "filename*=utf-8''%s" % escaped


def attachment(rng, n):
    size = rng.randint(1536, 9216)
    data = bytes(rng.getrandbits(8) for _ in range(size))
    encoded = base64.encodebytes(data).decode("ascii")
    return ("Content-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n"
            "Content-Disposition: attachment;\n %s\n\n%s" % (rfc2231_name(rng, n), encoded))


def message(rng, n):
    subject = header_text(rng, words(rng, rng.randint(3, 9)).capitalize())
    head = ("Return-Path: <list-bounces@example.org>\n"
            "Received: from mx%d.example.net (mx%d.example.net [192.0.2.%d])\n"
            "\tby mail.example.org with ESMTPS id %08x\n"
            "\tfor <reader@example.org>; Tue, 14 Dec 2010 05:%02d:28 +0000 (UTC)\n"
            "From: %s\nTo: %s, %s\nSubject: %s\nDate: Tue, 14 Dec 2010 05:%02d:28 +0100\n"
            "Message-ID: <%d.%08x@example.org>\nMIME-Version: 1.0\n"
            % (n % 7, n % 7, n % 250 + 1, rng.getrandbits(32), n % 60, address(rng, n), address(rng, n + 1),
               address(rng, n + 2), subject, n % 60, n, rng.getrandbits(32)))
    kind = rng.random()
    text = paragraph_text(rng, rng.randint(6, 82))
    boundary = "=_b%08x" % rng.getrandbits(32)
    if kind < 0.40:
        return join(head, text_part(rng, "plain", text))
    if kind < 0.75:
        return join(head, "Content-Type: multipart/alternative; boundary=\"%s\"\n\n" % boundary,
                    "This is a multi-part message in MIME format.\n\n--%s\n" % boundary,
                    text_part(rng, "plain", text), "\n--%s\n" % boundary,
                    text_part(rng, "html", html_of(text)), "\n--%s--\n" % boundary)
    pieces = [head, "Content-Type: multipart/mixed; boundary=\"%s\"\n\n--%s\n" % (boundary, boundary),
              text_part(rng, "plain", paragraph_text(rng, rng.randint(5, 40)))]
    for i in range(rng.randint(1, 2)):
        pieces += ["\n--%s\n" % boundary, attachment(rng, n * 2 + i)]
    pieces.append("\n--%s--\n" % boundary)
    return join(*pieces)


def varied_message(rng, n):
    subject = header_text(rng, words(rng, rng.randint(1, 14)).capitalize())
    received = "".join(
        "Received: from relay%d.example.net (relay%d.example.net [198.51.100.%d])\n"
        "\tby hop%d.example.org with ESMTP id %08x; Wed, 3 Mar 2021 11:%02d:05 -0500\n"
        % (i, i, (n + i) % 250 + 1, i, rng.getrandbits(32), (n + i) % 60)
        for i in range(rng.randint(1, 4)))
    cc = ""
    if rng.random() < 0.5:
        cc = "Cc: %s\n" % ",\n ".join(address(rng, n + 3 + i) for i in range(rng.randint(1, 3)))
    head = ("%sFrom: %s\nTo: %s\n%sSubject: %s\nDate: Wed, 3 Mar 2021 11:%02d:05 -0500\n"
            "Message-ID: <v%d.%08x@example.net>\nMIME-Version: 1.0\n"
            % (received, address(rng, n), address(rng, n + 1), cc, subject, n % 60, n, rng.getrandbits(32)))
    kind = rng.random()
    boundary = "--v%08x" % rng.getrandbits(32)
    if kind < 0.50:
        return join(head, text_part(rng, "plain", paragraph_text(rng, rng.randint(1, 12))))
    if kind < 0.65:
        return join(head, text_part(rng, "plain", paragraph_text(rng, rng.randint(80, 300))))
    if kind < 0.80:
        text = paragraph_text(rng, rng.randint(3, 40))
        return join(head, "Content-Type: multipart/alternative; boundary=\"%s\"\n\n--%s\n" % (boundary, boundary),
                    text_part(rng, "plain", text), "\n--%s\n" % boundary,
                    text_part(rng, "html", html_of(text)), "\n--%s--\n" % boundary)
    pieces = [head, "Content-Type: multipart/mixed; boundary=\"%s\"\n\n--%s\n" % (boundary, boundary),
              text_part(rng, "plain", paragraph_text(rng, rng.randint(1, 20)))]
    for i in range(rng.randint(1, 4)):
        size = rng.randint(512, 61440)
        data = bytes(rng.getrandbits(8) for _ in range(size))
        pieces += ["\n--%s\n" % boundary,
                   "Content-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n"
                   "Content-Disposition: attachment;\n %s\n\n%s"
                   % (rfc2231_name(rng, n * 4 + i), base64.encodebytes(data).decode("ascii"))]
    pieces.append("\n--%s--\n" % boundary)
    return join(*pieces)


def mbox_entry(data):
    lines = data.split(b"\n")
    quoted = b"\n".join(b">" + line if line.startswith(b"From ") else line for line in lines)
    if not quoted.endswith(b"\n"):
        quoted += b"\n"
    return b"From bench@example.org Mon Jan  5 10:03:07 2009\n" + quoted + b"\n"


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    directory = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 20261215
    mix = sys.argv[4] if len(sys.argv) > 4 else "standard"
    make = {"standard": message, "varied": varied_message}.get(mix)
    if not make:
        sys.exit("unknown mix %s" % mix)
    rng = random.Random(seed)
    os.makedirs(directory, exist_ok=True)
    total = 0
    with open(os.path.join(directory, "all.mbox"), "wb") as mbox:
        for n in range(count):
            data = make(rng, n)
            total += len(data)
            with open(os.path.join(directory, "m%05d.eml" % n), "wb") as f:
                f.write(data)
            mbox.write(mbox_entry(data))
    print("%d messages, %.1f MB in %s" % (count, total / 1e6, directory))


if __name__ == "__main__":
    main()
