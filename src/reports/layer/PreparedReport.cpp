#include "reports/layer/PreparedReport.h"

std::vector<const PreparedItem*> PreparedPage::itemsNamed(const QString& name) const
{
    std::vector<const PreparedItem*> found;
    for (const PreparedItem& item : items)
        if (item.name.compare(name, Qt::CaseInsensitive) == 0) found.push_back(&item);
    return found;
}
