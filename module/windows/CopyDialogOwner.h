// What the copy dialog (TfrmCopy) needs of the window that opens it: its
// form (the dialog's parent, whose converter the dialog uses), its F2 handler
// for the dialog's key edits, and the reading of the source document, the
// check of the new key and the undoing of a source already read. The dialog
// itself only collects and checks key values.
#pragma once

#include "platform/variant/Variant.h"

class QWidget;

namespace corvane {

class TKtForm;

class ICopyDialogOwner {
  public:
    // The window the dialog belongs to.
    virtual TKtForm& CopyOwnerForm() = 0;
    // F2 on `control`, one of the dialog's key edits.
    virtual void CopyKeyLookup(int& key, QWidget* control) = 0;
    // Reads the source document of the key values `sourceKeys` (server code page) into its master
    // values, its lines' key values and its lines, and starts the new document. False when there is no
    // such document (the user has been told why); nothing is started then.
    virtual bool ReadCopySource(const Variant& sourceKeys, Variant& master, Variant& lineKeys,
                                Variant& lines) = 0;
    // Whether the key values `destKeys` (server code page) may be given to the new document. When not,
    // the user has been told why and `offending` is the position (from 0) of the key to change.
    virtual bool CheckCopyTarget(const Variant& destKeys, int& offending) = 0;
    // Undoes what ReadCopySource started: the user went back to the source, or gave up.
    virtual void ReleaseCopySource() = 0;

  protected:
    ~ICopyDialogOwner() = default;
};

} // namespace corvane
