// Keeps the app library non-empty while app/ has no sources yet.
