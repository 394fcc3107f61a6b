// The resource page's sprite tab and status cell, as the resource pages ask
// for them (TRessSpritePages, resources/pages/ress_page_hooks.h).
#pragma once

class TRessSpritePages;

// The one implementation, registered by the subsystem.
TRessSpritePages& SpritePages();
