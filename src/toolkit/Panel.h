#pragma once

#include <QFrame>

// The toolkit's frame class: a panel of controls placed on a window. To assistive
// technology it is a panel inside its window, not a window of its own (which a
// plain QFrame is, to the desktop's bridge), so that screen readers follow the
// focus into it.
class Panel : public QFrame {
    Q_OBJECT
public:
    explicit Panel(QWidget* parent = nullptr);
};
