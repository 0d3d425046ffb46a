#pragma once
// The accessibility of the menus. The toolkit has no public interfaces for menus and their
// entries, so these are the client's own:
// - TAcessibleRmtMenu over a tree menu: a tree whose children are the rows that show an entry
//   (tree items named by the entry's accessible name, else its text, without "&");
// - TAccessibleMenuItem over an entry's action (actions are not widgets): named by the action's
//   object name (the server's accessible name), else its text without "&"; an entry with a submenu
//   has that menu as its one child;
// - TAccessibleMenuPopupItem over a popup menu: named by the menu's accessible name (else its
//   title without "&"); its children are its entries; its parent, when it hangs from a menu bar or
//   a menu, is the entry that opens it.

// Registers the tree menu's and the popup menu's interfaces ("TRmtMenu", "QMenu") with the
// client's accessibility factory.
void registerMenuAccessibility();
