// Labels whose text assistive technology reads as well as the accessible name that says what
// they are.
#pragma once

class QLabel;

// Makes the label's text readable over the accessibility bus, whoever sets it: the accessible
// name stays what the label is, while its description, its value and its text interface carry
// the label's current text. A change of the text is announced (text updated, description
// changed) once the event loop has handled the events that made it. Called right after the
// label is created.
void makeReadable(QLabel* label);
