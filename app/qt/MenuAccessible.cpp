// Accessible objects for the drop-down menus of the menu bar and their items, checkable ones as such.
#include "app/qt/MenuAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWindow>

namespace {

// Whether the menu drops down from an item of its menu bar. The bar keeps a menu of its own too,
// for the items it has no room for (as it may while it is laid out first): not one of these.
bool dropsDownFromItsBar(const QMenu* menu)
{
    const auto* bar = qobject_cast<const QMenuBar*>(menu->parentWidget());
    // The menu the bar keeps for itself has the bar as its parent too, but its action is not in
    // the bar's list, so the parent alone does not decide.
    return bar != nullptr && bar->actions().contains(menu->menuAction());
}

// The drop-down menu that lists the action, if it is in one of a menu bar's menus.
QMenu* menuOf(QAction* action)
{
    // An action can be attached to several menus and other widgets; the first drop-down menu found
    // that lists it becomes its accessible parent.
    for (QObject* object : action->associatedObjects()) {
        auto* menu = qobject_cast<QMenu*>(object);
        if (menu != nullptr && dropsDownFromItsBar(menu) && menu->actions().contains(action))
            return menu;
    }
    return nullptr;
}

// One item of a drop-down menu, answering from the live QAction and QMenu at each call and keeping
// no state of its own. Both are held by QPointer, so once either is deleted isValid() turns false
// and the answers become neutral ones: no text, an empty rectangle, no actions.
class MenuItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuItemAccessible(QMenu* menu, QAction* action) : m_menu(menu), m_action(action) {}

    bool isValid() const override { return !m_menu.isNull() && !m_action.isNull(); }
    QObject* object() const override { return m_action.data(); }

    QWindow* window() const override
    {
        if (m_menu.isNull())
            return nullptr;
        // A menu that has not been shown yet may have no native window; the nearest native
        // parent's window stands in for it.
        if (QWindow* own = m_menu->windowHandle())
            return own;
        const QWidget* native = m_menu->nativeParentWidget();
        return native != nullptr ? native->windowHandle() : nullptr;
    }

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_menu.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QAccessible::Role role() const override
    {
        // Separators are sorted out first, and an item whose menu or action is gone takes the same
        // role, one that offers nothing to press.
        if (!isValid() || m_action->isSeparator())
            return QAccessible::Separator;
        const QActionGroup* group = m_action->actionGroup();
        // Being in a group is not enough for a radio button: where the group's policy is None its
        // items are checked independently, so they stay check boxes.
        if (m_action->isCheckable() && group != nullptr &&
            group->exclusionPolicy() != QActionGroup::ExclusionPolicy::None)
            return QAccessible::RadioButton;
        return m_action->isCheckable() ? QAccessible::CheckBox : QAccessible::MenuItem;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invisible = true;
            return state;
        }
        // The items of a closed menu still exist as accessible children, so they are reported
        // invisible until it opens.
        if (!m_menu->isVisible() || !m_action->isVisible())
            state.invisible = true;
        // An action is no widget and cannot hold Qt's focus; the menu's highlighted item counts as
        // the focused one.
        if (m_menu->activeAction() == m_action)
            state.focused = true;
        if (m_action->isSeparator() || !m_action->isEnabled())
            state.disabled = true;
        state.checkable = m_action->isCheckable();
        state.checked = m_action->isChecked();
        return state;
    }

    QString text(QAccessible::Text type) const override
    {
        if (!isValid())
            return QString();
        switch (type) {
        case QAccessible::Name:
            // The mnemonic mark is not to be read out: "開始(&S)" gives "開始(S)".
            return QString(m_action->text()).remove(QLatin1Char('&'));
        case QAccessible::Accelerator:
            return m_action->shortcut().toString(QKeySequence::NativeText);
        case QAccessible::Description:
        case QAccessible::Help:
            return m_action->statusTip();
        default:
            return QString();
        }
    }

    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        // The geometry is in the menu's coordinates, and accessibility wants the screen's. Only
        // the corner is mapped, as the size stays the same.
        const QRect local = m_menu->actionGeometry(m_action);
        return QRect(m_menu->mapToGlobal(local.topLeft()), local.size());
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast is needed because the result travels as void*: the action interface is the
        // second base and need not start at the object's own address.
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // Pressed as a click chooses it.
    QStringList actionNames() const override
    {
        if (!isValid() || m_action->isSeparator() || !m_action->isEnabled())
            return {};
        return {pressAction()};
    }

    void doAction(const QString& name) override
    {
        // The conditions of actionNames() are checked again, since the item may have been disabled
        // or deleted after its actions were listed. trigger() also flips a checkable item, as a
        // click does.
        if (name == pressAction() && isValid() && !m_action->isSeparator() && m_action->isEnabled())
            m_action->trigger();
    }

    QStringList keyBindingsForAction(const QString& name) const override
    {
        if (name != pressAction() || !isValid() || m_action->shortcut().isEmpty())
            return {};
        return {m_action->shortcut().toString(QKeySequence::NativeText)};
    }

private:
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_action;
};

// The drop-down menu itself, whose children are its actions. Counting, child() and indexOfChild()
// all use the position in actions(), separators and hidden items included, so an index from one is
// good in the others.
class MenuAccessible final : public QAccessibleWidget {
public:
    explicit MenuAccessible(QMenu* menu) : QAccessibleWidget(menu, QAccessible::PopupMenu) {}

    QMenu* menu() const { return static_cast<QMenu*>(widget()); }

    int childCount() const override { return static_cast<int>(menu()->actions().size()); }

    QAccessibleInterface* child(int index) const override
    {
        // An index out of range gives a null action from value(), and so a null interface. Asking
        // QAccessible, rather than making an item here, returns the same registered object each
        // time.
        return QAccessible::queryAccessibleInterface(menu()->actions().value(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child == nullptr)
            return -1;
        // A child that stands for something other than an action casts to null, which is not in
        // the list, and gives -1.
        return static_cast<int>(menu()->actions().indexOf(qobject_cast<QAction*>(child->object())));
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The point comes in screen coordinates, while actionAt() expects the menu's own.
        QAction* action = menu()->actionAt(menu()->mapFromGlobal(QPoint(x, y)));
        return action != nullptr ? QAccessible::queryAccessibleInterface(action) : nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        QAction* active = menu()->activeAction();
        return active != nullptr ? QAccessible::queryAccessibleInterface(active) : nullptr;
    }

    // The bar's item that opens it, found among the bar's own children.
    QAccessibleInterface* parent() const override
    {
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(menu()->parentWidget());
        for (int i = 0; bar != nullptr && i < bar->childCount(); ++i) {
            QAccessibleInterface* item = bar->child(i);
            if (item != nullptr && item->object() == menu()->menuAction())
                return item;
        }
        // Reached when the bar has no accessible object or none of its children stands for this
        // menu's action; the widget's ordinary parent is given instead.
        return QAccessibleWidget::parent();
    }

    QString text(QAccessible::Text type) const override
    {
        const QString own = QAccessibleWidget::text(type);
        if (own.isEmpty() && type == QAccessible::Name)
            return menu()->windowTitle();
        return own;
    }
};

} // namespace

QAccessibleInterface* menuAccessible(QObject* object)
{
    // A menu is asked for as it is made, before its bar lists it.
    if (auto* menu = qobject_cast<QMenu*>(object)) {
        // Only the parent is tested here, not dropsDownFromItsBar(), which would still say no at
        // this moment.
        if (qobject_cast<QMenuBar*>(menu->parentWidget()) != nullptr)
            return new MenuAccessible(menu);
        return nullptr;
    }
    auto* action = qobject_cast<QAction*>(object);
    QMenu* menu = action != nullptr ? menuOf(action) : nullptr;
    // Each call makes a new object and keeps no hold on it; whoever asked takes it over. An action
    // outside the bar's menus gives null.
    return menu != nullptr ? new MenuItemAccessible(menu, action) : nullptr;
}
