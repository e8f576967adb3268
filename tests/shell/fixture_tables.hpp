/*
 * Declares two shared asset tables; one has no start page.
 */
#pragma once

#include "shell/asset_table.hpp"

const norvek::AssetTableData& norvek_fixture_table();
const norvek::AssetTableData& norvek_fixture_no_index_table();
