// Editions and sources for the pane-frame tests: an application object of the edition, the
// sources' edition, and sources made in chosen slots with a chosen view type. Everything is
// put back when the fixture ends.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "support/temp_dir.h"
#include "vantor3/core/edition.h"
#include "vantor3/core/vantorapp.h"
#include "vantor3/processing/sourceglobals.h"
#include "vantor3/processing/sourceprocessor.h"

namespace propbase_test {

class EditionFixture : public ::testing::Test {
protected:
    ~EditionFixture() override
    {
        DestroyAllSources();
        SetVantorApp(nullptr);
        SetSourceEdition(CVantorEdition::BuiltIn());
    }

    void UseEdition(const char* letters)
    {
        const CVantorEdition e = CVantorEdition::Parse(letters).value();
        SetVantorApp(nullptr);
        app_ = std::make_unique<CVantorApp>(e);
        SetVantorApp(app_.get());
        SetSourceEdition(e);
    }

    // A source in `slot` whose processor has `viewType` (1 behaviour, 2 photometry).
    QVX_SourceProcessor* MakeSource(int slot, int viewType)
    {
        QVX_Source* s = CreateSource(slot);
        QVX_SourceProcessor* p = s ? s->CreateProcessor(nullptr, nullptr, 64, 48, slot) : nullptr;
        if (p)
            p->SetViewType(viewType);
        return p;
    }

    norv::test::ScopedUserFolders users_;
    std::unique_ptr<CVantorApp> app_;
};

} // namespace propbase_test
