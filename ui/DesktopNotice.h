// A notification on the desktop through the freedesktop notification service.
#pragma once

#include <QString>

// Asks the session bus's notification service to show the summary and body; returns at once.
// Without a session bus nothing is sent, and no answer (or an error, when no service is there)
// is ever waited for or shown.
void notifyDesktop(const QString& summary, const QString& body);
