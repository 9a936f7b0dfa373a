#pragma once

// The written texts of one help topic, both languages side by side; bodies are UTF-8 with
// paragraphs separated by one empty line.
struct HelpTopicSource {
    const char* key;
    const char* englishTitle;
    const char* arabicTitle;
    const char* englishBody;
    const char* arabicBody;
};

// Every topic's texts, in the order the help centre lists them.
const HelpTopicSource* helpTopicSources();
int helpTopicSourceCount();
