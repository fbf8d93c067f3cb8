/*
 * Checks the technique tree form, which turns a selected node into a technique number and a
 * caption. Picking a technique node sets Exp_Type and puts that technique's table name in Label2,
 * while a heading sets -1 and clears the label. The node marked not available shows a message and
 * leaves nothing chosen, so OK and double-click then do nothing. OK on a real technique makes a
 * data window and hides the tree; the sequence node instead asks about unsaved data and shows the
 * sequence form.
 */
#include "Main_Test_Support.h"
#include "records/technique_table.h"

#include "techniques/TGet_Exp_TypeF.h"

#include <QLabel>
#include <QTreeWidget>

using TechniqueTree = Main_Fixture;

TEST_F(TechniqueTree, NodesSelectTheirTechniquesAndHeadingsNothing) {
    make_main();
    TGet_Exp_TypeF* tree = Forms().Get_Exp_TypeF;
    EXPECT_EQ(tree->windowTitle(), QStringLiteral("Select  Exp Type"));
    // Before any pick, the tree sits on node 0 with no technique chosen and an empty label.
    EXPECT_EQ(tree->TreeView1->currentItem(), tree->Node(0));
    EXPECT_EQ(tree->Exp_Type, -1);
    EXPECT_EQ(tree->Label2->text(), QString());

    // Each pair is a tree node index and the Exp_Type it must give. Node order does not follow
    // technique order: node 9 gives 11 and node 17 gives 9. Node 21 is a heading, so it gives -1.
    const std::vector<std::pair<int, int>> picks = {{1, 0},   {5, 4},   {8, 8},   {9, 11},
                                                    {10, 15}, {14, 13}, {17, 9},  {19, 6},
                                                    {22, 14}, {24, 18}, {26, 17}, {21, -1}};
    for (auto [index, tech] : picks) {
        tree->TreeView1->setCurrentItem(tree->Node(index));
        EXPECT_EQ(tree->Exp_Type, tech) << index;
        EXPECT_EQ(tree->Label2->text(),
                  tech < 0 ? QString() : QString::fromLatin1(technique::row(tech).name));
    }
    // Picks made while the form is hidden show no message at all.
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(TechniqueTree, DataAcquisitionIsNotAvailableAndSelectThenDoesNothing) {
    make_main();
    TGet_Exp_TypeF* tree = Forms().Get_Exp_TypeF;
    tree->show();
    // Node 20 reports "Not Available" and keeps Exp_Type at -1, so the OK below has nothing to
    // open.
    tree->TreeView1->setCurrentItem(tree->Node(20));
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Not Available")});
    EXPECT_EQ(tree->Exp_Type, -1);
    tree->BB_OkClick();
    EXPECT_TRUE(tree->isVisible());
    // A heading gives -1 as well, so double-click makes no window and no slot gets used.
    tree->TreeView1->setCurrentItem(tree->Node(6)); // "Pulse Techniques"
    tree->TreeView1DblClick();
    EXPECT_TRUE(tree->isVisible());
    EXPECT_TRUE(used_slots().empty());
}

TEST_F(TechniqueTree, SelectMakesAWindowOfTheTechniqueAndCloses) {
    auto* main = make_main();
    TGet_Exp_TypeF* tree = Forms().Get_Exp_TypeF;
    main->New1Click();
    EXPECT_TRUE(tree->isVisible());
    // Node 7 gives the SW technique. OK puts it in slot 0, titled "CW1" plus the default file
    // name, and hides the tree.
    tree->TreeView1->setCurrentItem(tree->Node(7));
    tree->BB_OkClick();
    EXPECT_FALSE(tree->isVisible());
    ASSERT_NE(window(0), nullptr);
    EXPECT_EQ(window(0)->EXParameters.Tech, golb::Tech_SW);
    EXPECT_EQ(window(0)->windowTitle(), QStringLiteral("CW1 - Test1.SW0"));

    ui.clear(); // the SW window's dialog was shown
    // The sequence set-up: unsaved data are offered for saving, no window is made, and the
    // sequence window is shown with the open window as its step.
    main->SelectNEWExperiment1Click();
    tree->TreeView1->setCurrentItem(tree->Node(26));
    give_unsaved_data(0);
    ui.clear();
    // The sequence node asks about CW1's unsaved data, then shows "Sqn_RunF" in place of a new
    // window, so only slot 0 stays in use.
    tree->BB_OkClick();
    EXPECT_EQ(ui.texts(), (QStringList{"CW1 - Do you wish to save this data file?", "Sqn_RunF"}));
    EXPECT_EQ(used_slots(), std::vector<int>{0});
}
