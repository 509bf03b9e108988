/*
 * Registers the callbacks through which a message gets its MIME structure parsed, copied,
 * destroyed and queried, all working on a heap-allocated MIMEStructure.
 */
#include "message/message.h"
#include "message/messageservices.h"
#include "message/mimeparser.h"
#include "message/mimestructure.h"

// The PGP layer wraps these hooks later; without it the structure is the plain parse.
void installMIMEParser()
{
    MIMEStructureHooks hooks;
    hooks.parse = [](Message &message, bool, bool) {
        // Parsing appends to the part and block lists, so each run starts from a new, empty
        // structure.
        auto *structure = new MIMEStructure;
        structure->parse(message.contentBytes());
        message.setMimeStructure(structure);
        return true;
    };
    hooks.copy = [](const MIMEStructure *other) { return new MIMEStructure(*other); };
    hooks.destroy = [](MIMEStructure *structure) { delete structure; };
    hooks.partCount = [](const MIMEStructure *structure) { return int(structure->parts.size()); };
    // Parts count from 1: with three parts, n runs from 1 to 3, and any other number gets a
    // default-constructed record.
    hooks.partKind = [](const MIMEStructure *structure, int n) { return structure->part(n).kind; };
    // A part holds only offsets, which fit no content but the one parsed, hence parsedContent here
    // and in partText.
    hooks.partHeaders = [](const MIMEStructure *structure, int n) {
        return MIMEStructure::partHeaders(structure->parsedContent, structure->part(n));
    };
    hooks.partText = [](const MIMEStructure *structure, int n, bool stripBlocks) {
        return MIMEStructure::partText(structure->parsedContent, structure->part(n), stripBlocks);
    };
    setMIMEStructureHooks(hooks);
}
