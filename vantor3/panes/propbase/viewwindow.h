// The window of a view that lays out its own content (its grids or controls): after every
// resize the view places its content in the window again. UI thread only.
#pragma once

#include <QResizeEvent>
#include <QTableWidget>
#include <QWidget>

#include <functional>
#include <utility>

class ViewWindow : public QWidget {
public:
    ViewWindow(QWidget* parent, std::function<void(QWidget& window)> resized)
        : QWidget(parent), m_resized(std::move(resized))
    {
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        if (m_resized)
            m_resized(*this);
    }

private:
    std::function<void(QWidget&)> m_resized;
};

// A view's form for its controls: a ViewWindow on the system's button-face background.
inline ViewWindow* NewFormWindow(QWidget* parent, std::function<void(QWidget& window)> resized)
{
    auto* form = new ViewWindow(parent, std::move(resized));
    form->setAutoFillBackground(true);
    form->setBackgroundRole(QPalette::Button);
    return form;
}

// The table, when there is one, made to cover the whole window.
inline void CoverWindow(QTableWidget* table, const QWidget& window)
{
    if (table)
        table->setGeometry(window.rect());
}
