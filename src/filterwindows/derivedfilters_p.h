#pragma once

#include "message/messageref.h"

#include <QString>

class Message;
class QWidget;

// New filters made from messages without the wizard; each opens the filter editor on a
// filter that exists only once the user applies it.

// Criteria from the header lines every message shares (name and value alike); when they
// share none, the user is told so and nothing opens.
void deriveFilter(const MessageRefList &messages, QWidget *parent);
// A kill filter on one header of the message ("From", "To", "CC", "Reply-To" by bare
// address; "Subject", "Newsgroups", "Followup-To" by value).
void createKillFilter(const Message &message, const QString &header, bool address, QWidget *parent);
// A kill filter on the followups of the message (its Message-ID in "References"); nothing
// for a message without one.
void createKillDescendantsFilter(const Message &message, QWidget *parent);
