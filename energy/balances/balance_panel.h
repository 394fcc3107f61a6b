// The balance's small-screen panel (balance_panel.cpp).
#pragma once

void RegisterBalanceCommandPanel();
