// The window's drop-down menus as a screen reader reads them: checkable items that say so.
#pragma once

class QAccessibleInterface;
class QObject;

// The accessible object of a drop-down menu of a window's menu bar, or of an item of one;
// null for anything else. Qt's own menu items tell a check only when it is set: its AT-SPI bridge
// passes on neither that an item can be checked nor a role for a checkable menu item, so a screen
// reader reads an unchecked 「一時停止」 as a plain command. Here an item of an exclusive group is
// a radio button and any other checkable item a check box, the nearest roles the bridge knows,
// and the menu counts them among its items as Qt's own menu counts only menu items. For the
// window's accessibility factory: asked for a menu as it is made, and for an item once it is in
// its menu.
QAccessibleInterface* menuAccessible(QObject* object);
