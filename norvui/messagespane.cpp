/*
 * Builds the message pane's client on request and ties the stored debug option to the logger's
 * maximum level.
 */
#include "norvui/messagespane.h"

#include "norvui/propexchange.h"

void CMessagesPane::Options::Exchange(CNorvPropExchange& px)
{
    int showDebug = log_.m_maxLevel.load() == 1 ? 1 : 0;
    px.ExchangeBool("ShowDebugLevel", showDebug, true);
    // Storing leaves the logger untouched; only loading sets its level.
    if (px.IsLoading())
        log_.m_maxLevel = showDebug ? 1 : 0;
}

CMessagesPane::CMessagesPane() : CMessagesPane(false) {}

CMessagesPane::CMessagesPane(bool showCodeColumn, NorvLog& log)
    : CNorvPane(ID_VIEW_MESSAGES), m_log(log), m_showCodeColumn(showCodeColumn)
{
    SetOptions(std::make_unique<Options>(log));
}

CMessagesPane::~CMessagesPane() = default;

QWidget* CMessagesPane::CreateClient(QWidget* parent)
{
    if (m_list)
        return m_list->GetWidget();
    auto list = std::make_unique<CLogMessagesCtl>(m_log, m_showCodeColumn);
    if (!list->CreateList(parent, 0))
        return nullptr;
    // Kept only once its window exists, so after a failure m_list stays null and a later call
    // tries again.
    m_list = std::move(list);
    SetClient(m_list->GetWidget(), m_list.get());
    return m_list->GetWidget();
}
