#include "AgreementText.h"

namespace vellicor
{

namespace
{
// Plain text, UTF-8, line feeds only: the accepted copy is written with CR LF.
const char* const text = u8R"(VELLICOR END-USER LICENSE AGREEMENT

Version 1.0.2 – Copyright © Orvanel. All rights reserved.

Please read this agreement carefully before you use Vellicor. It is a legal agreement between you (either an individual person or the single organisation you act for) and Orvanel, the maker of Vellicor. By pressing "I Accept" you agree to be bound by every term below. If you do not agree, press "I Decline": the program will close and nothing will be stored on your computer.

1. DEFINITIONS

1.1 "Software" means the Vellicor desktop program in machine-readable form, its command-line companion, the files installed with them, any updates that Orvanel makes available to you, and the accompanying documentation.

1.2 "You" means the person who installs or uses the Software, or the organisation on whose behalf that person accepts this agreement.

1.3 "Your Material" means any audio recording, parameter file or other content that you open, process, analyse or export with the Software.

1.4 "Computer" means one physical or virtual machine under your control.

2. GRANT OF LICENSE

2.1 Subject to your compliance with this agreement, Orvanel grants you a personal, non-exclusive, non-transferable licence to install the Software on the Computers you own or control and to use it for processing Your Material, for any lawful purpose, private or commercial.

2.2 You may make one copy of the installation files for backup and archival purposes, provided that the copy keeps every notice of ownership found in the original.

2.3 All rights not expressly granted to you in this agreement are reserved by Orvanel. The Software is licensed, not sold.

3. RESTRICTIONS

3.1 You may not sell, rent, lease, lend, sublicense or otherwise transfer the Software or any copy of it to a third party, except as this agreement allows.

3.2 You may not remove, alter or obscure any notice of ownership, trade mark or copyright in the Software or its documentation.

3.3 You may not use the Software to infringe the rights of others, including the copyright of recordings you do not have the right to process.

3.4 Where the law where you live gives you a right to study, decompile or reverse engineer the Software in order to achieve interoperability with other programs, nothing in this agreement restricts that right; otherwise you agree not to do so.

4. YOUR MATERIAL

4.1 You keep every right you hold in Your Material. Orvanel claims no ownership of anything you process with the Software, nor of the files the Software writes for you.

4.2 The Software processes Your Material on your Computer only. It does not send audio, parameter files, file names or folder names anywhere.

4.3 You are responsible for keeping copies of Your Material. Export writes a new file and never changes the file you opened, but a file you choose to overwrite on export is replaced.

5. SETTINGS AND NETWORK USE

5.1 The Software keeps a small settings file in the Documents folder of your user account. It holds the folders you last used for loading and exporting, the day on which you last dismissed the update notice, and whether you accepted this agreement. A copy of this agreement is stored beside it when you accept.

5.2 When the Software starts, it may ask the maker's web site for the number of the latest version, if the build you use was configured to do so. The request carries no information about you or Your Material beyond what any web request carries (such as your network address). The answer is used only to tell you that a newer version exists.

5.3 You may stop the update reminders at any time with the button on the update notice. The Software works fully without a network connection.

6. UPDATES

6.1 Orvanel may, but is not obliged to, make updates available. An update you install is part of the Software and is governed by this agreement unless it comes with an agreement of its own.

6.2 Nothing in this agreement obliges Orvanel to provide support, maintenance or any particular feature.

7. INTELLECTUAL PROPERTY

7.1 The Software, its structure, its organisation, its code, its sound processing and its images are the property of Orvanel and are protected by copyright and other laws.

7.2 "Vellicor" and "Orvanel" are names used by Orvanel to identify its products. This agreement grants you no right to use them beyond naming the Software truthfully, for example when you say that you mastered a track with Vellicor.

8. NO WARRANTY

8.1 Loudness, true-peak and level readings are measurements made by the Software to the best of its design. They are offered as an aid to your own judgement. Delivery requirements of broadcasters, streaming services and distributors change; check your results against the requirements that apply to you.

8.2 TO THE EXTENT THE LAW ALLOWS, THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING WITHOUT LIMITATION ANY WARRANTY OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE, ACCURACY OR NON-INFRINGEMENT. THE WHOLE RISK AS TO THE QUALITY AND PERFORMANCE OF THE SOFTWARE IS WITH YOU.

8.3 Orvanel does not warrant that the Software will run without interruption or error, that it will work with every audio device, or that it will meet your requirements.

9. LIMITATION OF LIABILITY

9.1 TO THE EXTENT THE LAW ALLOWS, IN NO EVENT WILL ORVANEL BE LIABLE FOR ANY INDIRECT, INCIDENTAL, SPECIAL OR CONSEQUENTIAL DAMAGES, OR FOR LOSS OF DATA, RECORDINGS, PROFITS, REVENUE OR GOODWILL, ARISING OUT OF THE USE OF OR INABILITY TO USE THE SOFTWARE, EVEN IF ORVANEL HAS BEEN ADVISED OF THE POSSIBILITY OF SUCH DAMAGES.

9.2 Orvanel's total liability to you under this agreement will not exceed the amount you paid for the Software, if any.

9.3 Some jurisdictions do not allow the exclusion or limitation of certain warranties or damages. In those jurisdictions the exclusions and limitations above apply only as far as the law permits, and your statutory rights as a consumer are not affected.

9.4 Listening at high levels can damage your hearing. The Software can raise the level of quiet material considerably; set your monitoring level before you press play.

10. TERMINATION

10.1 This agreement is in force until it ends. You may end it at any time by removing the Software and every copy of it from your Computers.

10.2 The licence ends automatically if you fail to comply with any term of this agreement. When it ends you must stop using the Software and remove every copy of it.

10.3 Sections 4, 7, 8, 9 and 11 remain in force after this agreement ends.

11. GENERAL

11.1 This agreement is the entire agreement between you and Orvanel about the Software and replaces any earlier understanding about it.

11.2 If any term of this agreement is found unenforceable, it will be enforced to the greatest extent possible and the remaining terms stay in force.

11.3 Orvanel's failure to enforce a term is not a waiver of its right to do so later.

11.4 You may not assign this agreement without Orvanel's prior written consent. Orvanel may assign it to a successor of the business that makes the Software.

11.5 Headings in this agreement are for convenience only and do not affect its meaning.

12. ACCEPTANCE

By pressing "I Accept" you confirm that you have read this agreement, that you understand it, and that you agree to its terms. A copy is kept in the folder of the settings file, where you can read it again at any time.

Thank you for choosing Vellicor.
)";
} // namespace

juce::String agreementText()
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

} // namespace vellicor
