#pragma once

// Posted after a design choice changes; screens rebuild on it.
struct EventDesignUpdate {};
