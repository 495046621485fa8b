/*
 * Update compares the global language with the target and stores the target before Setup, so
 * ChangeLanguage runs with the new value already in place.
 */
#include "app/localisation/language_changer.h"

#include "app/core/global_script.h"

void LanguageChanger::Setup() {
    GlobalScript::ChangeLanguage();
}

void LanguageChanger::Update() {
    GlobalScript* global = GlobalScript::Instance();
    if (!global || global->Language == targetLanguage) return;
    global->Language = targetLanguage;
    Setup();
}
